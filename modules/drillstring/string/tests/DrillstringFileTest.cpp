// The "Component" element of a part, part files, the ".drs"/".bha" files of
// a drill string (written, read back and written again byte for byte, the
// materials merged on reading), the refused files that keep the string, and
// the older part descriptions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Makes a section of outer diameter D, inner diameter d and length L on the pipe. It returns the
// section so that a caller can go on to set its joint, blades or material. An empty caption leaves
// the one the section was made with.
TDSPipeSection* Add(TDSPipe* p, double D, double d, double L, const std::string& caption = "") {
  TDSPipeSection* s = p->NewSection();
  s->OD = D;
  s->ID = d;
  s->Length = L;
  if (!caption.empty()) s->Caption = caption;
  return s;
}

// Fixture for the tests that need a material database and a folder for files. BuildString gives
// them a string with something in it for each kind of data the file has to carry.
class DrillstringFile : public TStringTest {
 protected:
  // Monel has to be in the material database because the collars of BuildString name it by
  // caption. The density of 8800 is the figure the merge test expects back from the file after it
  // has changed the database to 8000.
  void SetUp() override {
    TStringTest::SetUp();
    TMaterial* monel = AddNewMaterialToDB(MaterialDB());
    monel->SetCaption("Monel");
    monel->Density = 8800;
    monel->SetEE(1, 1.79e11);
    monel->SetGG(1, 6.6e10);
  }

  // Drill pipe, heavy-weight pipe, collars, a stabiliser, a mud motor with
  // a bend and steering values, and a bit, from the top down to the bit.
  // Diameters in metres from the inch sizes (8.5, 6.75, 6.5, 5, ...), as
  // decimals that read back exactly.
  static void BuildString(TDrillstring& ds) {
    // The ampersand is there on purpose: it has to be escaped on writing and restored on reading,
    // and the round-trip test looks for both forms.
    ds.Caption = "Well A-1 & sidetrack";
    ds.Version = "2";
    TDSPart* bit = ds.NewPart(false);
    bit->fCaption = "Bit 8.5\"";
    Add(bit->Shaft(), 0.2159, 0.0508, 0.3, "Bit body");
    bit->HydParameters.OrificeData.Enabled = true;
    bit->HydParameters.OrificeData.DescriptionMode = odmNozzles;
    bit->HydParameters.OrificeData.NozzleIDs = {0.0095f, 0.0095f, 0.0103f};
    bit->SingularImageFileName = "Bit.bmp";

    TDSPart* motor = ds.NewPart(false);
    motor->fCaption = "Mud motor";
    Add(motor->Shaft(), 0.17145, 0.0762, 1.2, "Bearing");
    TDSPipeSection* bend = Add(motor->Shaft(), 0.17145, 0.0762, 0.8, "Bend");
    // This is the only bend in the string. 0.0261799 is 1.5 degrees in radians, and both of its
    // values are marked as steered; the round-trip test searches the saved file for the bend's
    // steering element.
    bend->UpperJoint().SetConnectionType(cntBend);
    bend->UpperJoint().Connection().BendAngle->Value = 0.0261799f;
    bend->UpperJoint().Connection().BendAngle->Steering = true;
    bend->UpperJoint().Connection().ToolFace->Value = 0.5f;
    bend->UpperJoint().Connection().ToolFace->Steering = true;
    Add(motor->Shaft(), 0.17145, 0.0762, 5.5, "Power section");
    motor->MaxAllowableTorque = 12000;
    // The coefficient counts only with this flag on. A part without it writes no
    // LocalFrictionCoefficient element, so this is the one part here that exercises the element.
    motor->UseLocalFrictionCoefficient = true;
    motor->LocalFrictionCoefficient = 0.3;

    TDSPart* stab = ds.NewPart(false);
    stab->fCaption = "Stabiliser";
    Add(stab->Shaft(), 0.1651, 0.0714375, 0.5);
    TDSPipeSection* blade = Add(stab->Shaft(), 0.1651, 0.0714375, 0.6);
    // The blades sit on the middle one of three sections with the same bore and body. Their
    // diameter of 0.20955 is 8.25 inches, a little under the 8.5 inches of the bit.
    blade->SetSectionType(pstBlade);
    blade->BladeGeometry().MaxDiameter = 0.20955;
    blade->BladeGeometry().BladeCount = 3;
    Add(stab->Shaft(), 0.1651, 0.0714375, 0.5);

    TDSPart* collars = ds.NewPart(false);
    collars->fCaption = "Non-magnetic collar";
    collars->SetQuantity(2);
    // The only section given a material by name. The merge test relies on this when it counts
    // exactly one question and one message about materials.
    Add(collars->Shaft(), 0.1651, 0.0714375, 9.1)->SetMaterialCaption("Monel");

    TDSPart* hw = ds.NewPart(false);
    hw->fCaption = "HWDP 5\"";
    hw->SetQuantity(3);
    Add(hw->Shaft(), 0.1651, 0.0777875, 0.5);
    Add(hw->Shaft(), 0.127, 0.0762, 8.6);
    Add(hw->Shaft(), 0.1651, 0.0777875, 0.3);

    TDSPart* dp = ds.NewPart(false);
    dp->fCaption = "DP 5\" 19.5 lb/ft";
    dp->SetQuantity(10);
    dp->Description = "NC50 tool joints";
    Add(dp->Shaft(), 0.168275, 0.08255, 0.4, "TJ");
    // The bore of 0.1086104 is 4.276 inches, a value with more decimals than the others. Together
    // with the outer diameter it gives computed masses that do not end after a few digits, which
    // makes the exact comparisons meaningful.
    Add(dp->Shaft(), 0.127, 0.1086104, 9.0, "Body");
    dp->MaxAllowableForce = 2.5e6;
    dp->PluralImageFileName = "DP.bmp";
  }
};

// A part with one section and otherwise default values. The friction and image elements have to be
// absent, while the twelve listed ones have to be there in this order even if their values were
// never set.
TEST_F(DrillstringFile, PartElementWritesOnlyWhatIsSet) {
  TDSPart p;
  Add(p.Shaft(), 0.2, 0.1, 1);
  TXMLDocument doc;
  // No parent node is given, so the part has to return an element that can be read by itself.
  TXMLNode n = p.AddToXML(doc, TXMLNode());
  EXPECT_FALSE(n.SelectNode("LocalFrictionCoefficient"));
  for (const char* name : {"SingularImage", "PluralImage", "SingularImage_H", "PluralImage_H"})
    EXPECT_FALSE(n.SelectNode(name)) << name;
  // The two tool joint names are taken from the part's own joints, so the list follows their tags.
  // The pointers stay valid because p lives to the end of the test.
  const char* order[] = {"Caption",
                         "Description",
                         "SectionOrder",
                         "Quantity",
                         "MaxAllowableTorque",
                         "MaxAllowableForce",
                         "MaxAllowableAxialGForce",
                         "MaxAllowableLateralGForce",
                         "Pipes",
                         p.LowerToolJoint->XMLTagName.c_str(),
                         p.UpperToolJoint->XMLTagName.c_str(),
                         "HydParameters"};
  int i = 0;
  for (TXMLNode c = n.FirstChild(); c; c = c.NextSibling(), ++i) {
    // ASSERT leaves the test here, so a thirteenth child is reported before order is read beyond
    // its end. The check after the loop finds the opposite case, too few children.
    ASSERT_LT(i, 12);
    EXPECT_EQ(c.NodeName(), order[i]);
  }
  EXPECT_EQ(i, 12);

  TDSPart back;
  // Switched on first so that reading has something to undo: an element without a friction
  // coefficient has to turn the flag off, and a fresh part would pass even if the reader ignored
  // it.
  back.UseLocalFrictionCoefficient = true;
  back.LoadFromXMLNode(n);
  EXPECT_FALSE(back.UseLocalFrictionCoefficient);
  // The file holds a section's computed values in place of its given ones,
  // with the digits they need: the first copy read back equals the part.
  EXPECT_TRUE(back.EqualTo(p));
  // Compared without a tolerance, since the text of each computed value has to read back as the
  // same double.
  EXPECT_EQ(back.TotalMass(), p.TotalMass());
  TDSPart third;
  // The second element takes the first as its parent, which does no harm because the first has
  // already been read.
  third.LoadFromXMLNode(back.AddToXML(doc, n));
  EXPECT_TRUE(third.EqualTo(back));
}

TEST_F(DrillstringFile, PartElementReadingCases) {
  // The numbers are what the part has after reading. Zero is accepted as a quantity, and the
  // element's name may be in lower case. An element named Part is ignored, which leaves a new
  // part's quantity of 1 and its one pipe. The text NULL also leaves the quantity at 1. A missing
  // Pipes element keeps the pipe, but an empty one removes it.
  const struct {
    const char* Xml;
    int Quantity;
    int Pipes;
    bool Friction;
  } cases[] = {
      {"<Component><Quantity>0</Quantity></Component>", 0, 1, false},
      {"<component><Quantity>4</Quantity><LocalFrictionCoefficient>0.35</LocalFrictionCoefficient></component>", 4, 1,
       true},
      {"<Part><Quantity>4</Quantity></Part>", 1, 1, false},
      {"<Component><Quantity>NULL</Quantity><Pipes/></Component>", 1, 0, false},
  };
  for (const auto& c : cases) {
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(c.Xml));
    TDSPart p;
    p.LoadFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(p.Quantity(), c.Quantity) << c.Xml;
    EXPECT_EQ(p.PipeCount(), c.Pipes) << c.Xml;
    EXPECT_EQ(p.UseLocalFrictionCoefficient, c.Friction) << c.Xml;
    if (c.Friction) {
      EXPECT_DOUBLE_EQ(p.LocalFrictionCoefficient, 0.35);
    }
  }
  TXMLDocument doc;
  // Unlike NULL, a text that is no number raises an error, and the message has to quote it so that
  // the user can find the place.
  ASSERT_TRUE(doc.LoadFromText("<Component><Quantity>3x</Quantity></Component>"));
  TDSPart p;
  try {
    p.LoadFromXMLNode(doc.DocumentElement());
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("3x"), std::string::npos) << e.Message();
  }
}

// Saves each part alone, reads it, saves the copy and compares the two files byte for byte. A
// difference would mean that reading a part changes what is written next.
TEST_F(DrillstringFile, PartFileRoundTrip) {
  TDrillstring ds;
  BuildString(ds);
  for (int i = 0; i < ds.Count(); ++i) {
    TDSPart* p = ds.Parts(i);
    const fs::path f = Root / "parts" / ("p" + std::to_string(i) + ".xml");
    ASSERT_TRUE(p->SaveToFile(f.string()));
    TDSPart back;
    ASSERT_TRUE(back.LoadFromFile(f.string()));
    EXPECT_EQ(back.FileName, f.string());
    // The tolerance is relative, so it suits a short bit as well as a long pipe: for a mass of
    // 1000 it is 1e-9.
    EXPECT_NEAR(back.TotalMass(), p->TotalMass(), 1e-12 * p->TotalMass());
    const fs::path g = Root / "parts" / ("q" + std::to_string(i) + ".xml");
    ASSERT_TRUE(back.SaveToFile(g.string()));
    EXPECT_EQ(ReadAll(f), ReadAll(g)) << p->fCaption;
    TDSPart third;
    ASSERT_TRUE(third.LoadFromFile(g.string()));
    // The part read from the second file is held to full equality with the one read from the
    // first.
    EXPECT_TRUE(third.EqualTo(back)) << p->fCaption;
    EXPECT_TRUE(XmllintAccepts(f));
  }
  TDSPart kept;
  kept.fCaption = "Kept";
  // Neither a missing file nor one with an unclosed element may touch the part. The broken file
  // has a caption of its own, x, which would show in kept if reading had begun to fill it.
  EXPECT_FALSE(kept.LoadFromFile((Root / "none.xml").string()));
  WriteAll(Root / "bad.xml", "<Component><Caption>x</Caption>");
  EXPECT_FALSE(kept.LoadFromFile((Root / "bad.xml").string()));
  EXPECT_EQ(kept.fCaption, "Kept");
  // a folder where the file should go: the write fails and says so
  fs::create_directories(Root / "taken.xml");
  TMessageLog log;
  EXPECT_FALSE(kept.SaveToFile((Root / "taken.xml").string()));
  EXPECT_FALSE(log.Requests.empty());
}

// Follows the string through three files: f0 from the built string, f from the string read out of
// f0, and g from the string read out of f. All three have to hold the same bytes.
TEST_F(DrillstringFile, StringSavedLoadedAndSavedAgainByteForByte) {
  TDrillstring built;
  BuildString(built);
  const fs::path f0 = Root / "A-1 built.drs", f = Root / "A-1.drs", g = Root / "A-1 again.drs";
  ASSERT_TRUE(built.SaveToFile(f0.string()));
  // The string as a person has it from a file: its sections' given values
  // are the 15-digit texts of the computed ones.
  TDrillstring ds;
  ASSERT_TRUE(ds.LoadFromFile(f0.string()));
  // Exact equality, because even a difference in the last digit would make later generations of
  // the file drift.
  EXPECT_EQ(ds.TotalMass(), built.TotalMass());
  EXPECT_EQ(ds.TotalLength(), built.TotalLength());
  // The first generation read back: every part equals the one built.
  ASSERT_EQ(ds.Count(), built.Count());
  for (int i = 0; i < ds.Count(); ++i) EXPECT_TRUE(ds.Parts(i)->EqualTo(*built.Parts(i))) << built.Parts(i)->fCaption;

  ASSERT_TRUE(ds.SaveToFile(f.string()));
  EXPECT_TRUE(XmllintAccepts(f));
  const std::string bytes = ReadAll(f);
  EXPECT_EQ(bytes, ReadAll(f0));
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  // It fixes the encoding name, the CR LF line ends and the indent of one space.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<DSCase>\r\n <Caption>", 0), 0u);
  // The ampersand is written as a numeric reference and not as a named one.
  EXPECT_NE(bytes.find("<Caption>Well A-1 &#38; sidetrack</Caption>"), std::string::npos);
  EXPECT_NE(bytes.find("<Materials>"), std::string::npos);
  EXPECT_NE(bytes.find("<BendAngle_SteeringParameter>"), std::string::npos);

  TDrillstring back;
  TMessageLog log;
  ASSERT_TRUE(back.LoadFromFile(f.string()));
  EXPECT_TRUE(log.Requests.empty());  // the materials equal the database's
  EXPECT_EQ(back.Caption, "Well A-1 & sidetrack");
  EXPECT_EQ(back.Filename, f.string());
  ASSERT_EQ(back.Count(), ds.Count());
  for (int i = 0; i < ds.Count(); ++i) {
    EXPECT_TRUE(back.Parts(i)->EqualTo(*ds.Parts(i))) << ds.Parts(i)->fCaption;
    // Parts have to point to the string that loaded them, not merely be equal to those of ds.
    EXPECT_EQ(back.Parts(i)->Drillstring(), &back);
  }
  EXPECT_EQ(back.TotalMass(), ds.TotalMass());
  ASSERT_TRUE(back.SaveToFile(g.string()));
  EXPECT_EQ(ReadAll(g), bytes);
}

// A file carries its materials with it. The first half loads it while the database has a different
// Monel, the second while the database has none.
TEST_F(DrillstringFile, MaterialsTravelWithTheFileAndMergeOnLoading) {
  TDrillstring ds;
  BuildString(ds);
  const fs::path f = Root / "merge.drs";
  ASSERT_TRUE(ds.SaveToFile(f.string()));
  // The database's Monel has changed since: the file's one is offered.
  FindMaterialInDB(MaterialDB(), "Monel")->Density = 8000;
  int asked = 0;
  // Stands in for the question to the user, counts the calls and answers yes. The asker that was
  // set before is kept in old and put back after loading, since this one refers to the local
  // counter.
  auto old = SetItemDataMergeAsker([&](const std::string& aItem, const std::string&, const std::string&) {
    EXPECT_EQ(aItem, "Monel");
    ++asked;
    return int(platform::mrYes);  // take the file's values
  });
  TDrillstring back;
  ASSERT_TRUE(back.LoadFromFile(f.string()));
  SetItemDataMergeAsker(old);
  // One question for the one material that differs. Materials equal to the database's are taken
  // without asking.
  EXPECT_EQ(asked, 1);
  // Yes means that the file's 8800 replaces the 8000 set above in the database itself.
  EXPECT_DOUBLE_EQ(FindMaterialInDB(MaterialDB(), "Monel")->Density, 8800);

  // A material the database lacks is announced and added.
  TMessageLog log;
  // Counted before Monel is deleted. With n materials the deletion leaves n - 1, and loading has
  // to bring the number back to n.
  const int before = MaterialDB()->Count();
  MaterialDB()->Delete(MaterialDB()->GetIndexByCaption("Monel"));
  TDrillstring third;
  ASSERT_TRUE(third.LoadFromFile(f.string()));
  EXPECT_EQ(MaterialDB()->Count(), before);
  EXPECT_EQ(log.Requests.size(), 1u);
}

TEST_F(DrillstringFile, AnEmptyStringHasEmptyComponentsAndNoMaterials) {
  TDrillstring ds;
  ds.Caption = "Empty";
  const fs::path f = Root / "empty.drs";
  ASSERT_TRUE(ds.SaveToFile(f.string()));
  // The whole file is compared. An empty Version is written as an opening and a closing tag, but
  // an empty Components as a single closed tag, and there is no Materials element at all when no
  // section uses a material.
  EXPECT_EQ(ReadAll(f), std::string("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n"
                                    "<DSCase>\r\n <Caption>Empty</Caption>\r\n <Version></Version>\r\n <Components/>\r\n"
                                    "</DSCase>\r\n"));
}

// One part captioned P1 in a string element of that root.
std::string OnePartFile(const std::string& root, const std::string& second = "") {
  // The component has both Quantity and Count with the same value, so the quantity is 2 whichever
  // of them the reader takes. The text in second goes directly behind the first component, inside
  // Components.
  return "<?xml version=\"1.0\"?>\n<" + root + "><Caption>Loaded</Caption><Components>\n" +
         "  <Component><Caption>P1</Caption><Quantity>2</Quantity><Count>2</Count></Component>\n" + second + "</Components></" +
         root + ">\n";
}

TEST_F(DrillstringFile, WhichFilesLoadAndAs) {
  // Kind and Parts are the state after loading. The kind depends on root and extension together:
  // BHACase gives an assembly in a .bha file but a plain string in a .drs file, and the root BHA
  // gives a plain string even in a .bha file. In g.drs a comment node follows the first component,
  // and the component behind it is not taken, so one part is expected.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Loads;
    TDSAInfoType Kind;
    int Parts;
  } cases[] = {
      {"a.drs", OnePartFile("DSCase"), true, ditDS, 1},
      {"b.drs", OnePartFile("dscase"), true, ditDS, 1},
      {"c.drs", OnePartFile("BHACase"), true, ditDS, 1},
      {"d.DRS", OnePartFile("DSCase"), true, ditDS, 1},  // the extension's case does not matter
      {"e.bha", OnePartFile("BHACase"), true, ditBHA, 1},
      {"f.bha", OnePartFile("BHA"), true, ditDS, 1},
      {"g.drs", OnePartFile("DSCase", "<!-- end -->\n  <Component><Caption>P2</Caption></Component>\n"), true,
       ditDS, 1},
      {"h.drs", OnePartFile("Wellbore"), false, ditDS, 2},  // refused: the string keeps its two parts
      {"i.bha", OnePartFile("DSCases"), false, ditDS, 2},
      {"j.txt", OnePartFile("DSCase"), false, ditDS, 2},
  };
  for (const auto& c : cases) {
    const fs::path f = Root / c.Name;
    WriteAll(f, c.Bytes);
    TDrillstring ds;
    ds.Caption = "Before";
    // Two parts beforehand tell the outcomes apart: a loaded file replaces them with its one part,
    // while a refused file leaves both.
    ds.NewPart(false);
    ds.NewPart(false);
    EXPECT_EQ(ds.LoadFromFile(f.string()), c.Loads) << c.Name;
    EXPECT_EQ(ds.DSAInfoType(), c.Kind) << c.Name;
    EXPECT_EQ(ds.Count(), c.Parts) << c.Name;
    EXPECT_EQ(ds.Caption, c.Loads ? "Loaded" : "Before") << c.Name;
    if (c.Loads) {
      EXPECT_EQ(ds.Parts(0)->fCaption, "P1") << c.Name;
      EXPECT_EQ(ds.Parts(0)->Quantity(), 2) << c.Name;
    }
  }
}

// Tries a missing file, an unparsable one and two with bad values on the same string, and checks
// after each that nothing of it has changed.
TEST_F(DrillstringFile, BadFilesLeaveTheStringAsItWas) {
  TDrillstring ds;
  BuildString(ds);
  const double mass = ds.TotalMass();
  const int count = ds.Count();
  // Compares count, mass and caption with the values taken before the first attempt. The argument
  // names the attempt in a failure message, since the checks share these lines.
  auto unchanged = [&](const char* why) {
    EXPECT_EQ(ds.Count(), count) << why;
    EXPECT_DOUBLE_EQ(ds.TotalMass(), mass) << why;
    EXPECT_EQ(ds.Caption, "Well A-1 & sidetrack") << why;
  };
  {
    TMessageLog log;
    EXPECT_FALSE(ds.LoadFromFile((Root / "missing.drs").string()));
    // A missing file is only reported by the return value, while an unparsable one also gives the
    // user exactly one message.
    EXPECT_TRUE(log.Requests.empty());
    unchanged("missing");
  }
  {
    WriteAll(Root / "broken.drs", "<DSCase><Caption>x</Caption><Components>");
    TMessageLog log;
    EXPECT_FALSE(ds.LoadFromFile((Root / "broken.drs").string()));
    // ASSERT, because the next lines read the first entry and there has to be one.
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_NE(log.Requests[0].Text.find("Cannot load"), std::string::npos);
    EXPECT_NE(log.Requests[0].Text.find("broken.drs"), std::string::npos);
    unchanged("unparsable");
  }
  const struct {
    const char* Name;
    const char* Bad;
    const char* Text;
  } conversions[] = {
      {"int.drs", "<Quantity>two</Quantity>", "two"},
      {"bool.drs", "<RealTimeData>maybe</RealTimeData>", "maybe"},
  };
  for (const auto& c : conversions) {
    // The new caption stands before the bad value, so a reader that wrote straight into the string
    // would have left New behind by the time the error came. A bad Quantity is wrapped in a
    // component, while RealTimeData belongs directly under the root.
    WriteAll(Root / c.Name, std::string("<DSCase><Caption>New</Caption>") +
                                (std::string(c.Bad).find("Quantity") != std::string::npos
                                     ? std::string("<Components><Component>") + c.Bad + "</Component></Components>"
                                     : std::string(c.Bad)) +
                                "</DSCase>");
    // A value that cannot be converted is not turned into a false result: the exception passes
    // through LoadFromFile, and the caller has to catch it.
    try {
      ds.LoadFromFile((Root / c.Name).string());
      ADD_FAILURE() << c.Name << ": no conversion error";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(c.Text), std::string::npos) << e.Message();
    }
    unchanged(c.Name);
  }
  // a write that cannot happen says so and returns false
  fs::create_directories(Root / "taken.drs");
  TMessageLog log;
  // A folder already has the file's name, so the file cannot be written there.
  EXPECT_FALSE(ds.SaveToFile((Root / "taken.drs").string()));
  EXPECT_FALSE(log.Requests.empty());
}

// The second argument asks for an assembly. Saving in this way also changes the kind of ds itself,
// not only the root element, and the loaded copy gets the same kind back.
TEST_F(DrillstringFile, SavedAsABottomHoleAssembly) {
  TDrillstring ds;
  BuildString(ds);
  const fs::path f = Root / "bha.bha";
  ASSERT_TRUE(ds.SaveToFile(f.string(), true));
  EXPECT_EQ(ds.DSAInfoType(), ditBHA);
  EXPECT_NE(ReadAll(f).find("\r\n<BHACase>\r\n"), std::string::npos);
  TDrillstring back;
  ASSERT_TRUE(back.LoadFromFile(f.string()));
  EXPECT_EQ(back.DSAInfoType(), ditBHA);
  EXPECT_EQ(back.Count(), ds.Count());
}

TEST_F(DrillstringFile, ExportOfMarkedStringsOnly) {
  TDrillstring ds;
  BuildString(ds);
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Project");
  doc.SetDocumentElement(root);
  // A setting shared by all strings. While it is on, a string without its mark writes nothing and
  // AddToXML returns an empty node.
  DSExportMarkedOnly = true;
  EXPECT_TRUE(ds.NeedToExport());  // project data is exported until unmarked
  ds.SetNeedToExport(false);
  EXPECT_FALSE(ds.AddToXML(doc, root, false));
  ds.SetNeedToExport(true);
  TXMLNode n = ds.AddToXML(doc, root, false);
  // Switched off before the ASSERT below, which could leave the test early and keep the setting on
  // for the tests that follow.
  DSExportMarkedOnly = false;
  ASSERT_TRUE(n);
  // With false as the last argument the element comes without materials, although the collars use
  // Monel.
  EXPECT_FALSE(n.SelectNode("Materials"));
  // a project's item list reads the element as it stands
  TDrillstring back;
  back.LoadFromXMLNode(n);
  EXPECT_EQ(back.Count(), ds.Count());
}

// A streaming reader that hands a part its element: the section becomes
// "component" when the element begins, and again when one of the part's
// blocks ends, as a database's reader does.
class TPartStream : public TSAXReader {
 public:
  TDSPart Part;

 protected:
  void StartElement(const std::string& aName, const std::vector<TSAXAttribute>&) override {
    // Set before the part is told of the element, so that the part already finds itself in its own
    // block when its handler runs.
    if (aName == "Component") Context().BlockName = "component";
    Part.OnStartElement(Context(), aName);
  }
  void Characters(const std::string& aText) override { Part.OnCharacters(Context(), aText); }
  void EndElement(const std::string& aName) override {
    Part.OnEndElement(Context(), aName);
    // Done after the part has handled the end, so it still sees the block's own name while the
    // block is being closed. The name is lowered because block names are compared in lower case.
    if (LowerCase(aName) == Context().BlockName) Context().BlockName = "component";
  }
};

TEST_F(DrillstringFile, AStreamFillsThePartsOwnValuesOnly) {
  TPartStream r;
  // The Length inside Pipes and the TFA inside HydParameters lie in nested blocks and must not
  // reach the part. SingularImage comes after Pipes has ended, so reading it also shows that the
  // stream has returned to the component's own values.
  ASSERT_TRUE(r.ParseText(
      "<Component><Caption>DC &#38; sub</Caption><SectionOrder>1</SectionOrder><Quantity>4</Quantity>"
      "<MaxAllowableTorque>3.5e4</MaxAllowableTorque><LocalFrictionCoefficient>0.25</LocalFrictionCoefficient>"
      "<Pipes><Pipe><Sections><Section><Length>9</Length></Section></Sections></Pipe></Pipes>"
      "<SingularImage>DC.bmp</SingularImage><HydParameters><OrificeData><TFA>0.5</TFA></OrificeData>"
      "</HydParameters></Component>"))
      << r.LastError();
  EXPECT_EQ(r.Part.fCaption, "DC & sub");
  EXPECT_EQ(r.Part.SectionOrder, dsoFromTop);
  EXPECT_EQ(r.Part.Quantity(), 4);
  EXPECT_EQ(r.Part.MaxAllowableTorque, 35000);
  EXPECT_TRUE(r.Part.UseLocalFrictionCoefficient);
  EXPECT_EQ(r.Part.LocalFrictionCoefficient, 0.25);
  EXPECT_EQ(r.Part.SingularImageFileName, "DC.bmp");
  EXPECT_EQ(r.Part.ShaftSectionCount(), 0);  // pipes come from a document tree only
  // The stream has 0.5 for this value, but it lies inside HydParameters, so the part keeps its 0.
  EXPECT_EQ(r.Part.HydParameters.OrificeData.TFA, 0);
  TPartStream bad;
  // The conversion error passes through the parser to the caller, as it does when a part is read
  // from a document tree.
  EXPECT_THROW(bad.ParseText("<Component><Quantity>4x</Quantity></Component>"), EConvertError);
  r.Part.LoadFromXMLBySAX("any.xml");  // does nothing
  EXPECT_EQ(r.Part.Quantity(), 4);
}

// --- Older part descriptions ---

TDSPart* ImportOne(TDrillstring& ds, const std::string& component) {
  // The document is gone when this returns, so the tests see only what the part took over from it.
  // The part belongs to ds, which has to outlive the returned pointer.
  TXMLDocument doc;
  // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
  EXPECT_TRUE(doc.LoadFromText(component));
  TDSPart* p = ds.NewPart(false);
  p->ImportFromXMLNode(doc.DocumentElement());
  return p;
}

TEST_F(DrillstringFile, OlderCommonAndStabiliserDescriptions) {
  // Sections may be called Section or S, and diameters may have the short or the long name. For a
  // stabiliser L1, L2 and L3 are the lengths below, at and above the blades, and a length of zero
  // makes no section: 0.3, 0.5, 0 gives two sections and 0, 0.5, 0 only the blade.
  const struct {
    const char* Xml;
    std::vector<double> Lengths;
    std::vector<TDSPipeSectionType> Types;
  } cases[] = {
      {"<Component><PartType>Common</PartType><Sections>"
       "<Section><SectionType>Box</SectionType><OD>0.2</OD><ID>0.07</ID><Length>1.5</Length></Section>"
       "<S><OuterDiameter>0.17</OuterDiameter><InnerDiameter>0.07</InnerDiameter><Length>8</Length></S>"
       "</Sections><Joint><Connection><ConnectionType>Bend</ConnectionType><BendAngle>0.02</BendAngle>"
       "</Connection></Joint></Component>",
       {1.5, 8},
       {pstUniform, pstUniform}},
      {"<Component><PartType>Stabilizer</PartType><StabilizerData><L1>0.3</L1><L2>0.5</L2><L3>0</L3>"
       "<OD>0.17</OD><ID>0.07</ID><CD>0.21</CD><BladeCount>3</BladeCount></StabilizerData></Component>",
       {0.3, 0.5},
       {pstUniform, pstBlade}},
      {"<Component><PartType>Stabilizer</PartType><StabilizerData><L1>0</L1><L2>0.5</L2><L3>0</L3>"
       "<OD>0.17</OD><ID>0.07</ID><CD>0.21</CD><BladeCount>3</BladeCount></StabilizerData></Component>",
       {0.5},
       {pstBlade}},
      {"<Component><PartType>common</PartType><Sections><S><Length>8</Length></S></Sections></Component>", {}, {}},
      {"<Component><Caption>Bare</Caption></Component>", {}, {}},
  };
  for (const auto& c : cases) {
    TDrillstring ds;
    TDSPart* p = ImportOne(ds, c.Xml);
    // ASSERT, since the loop below uses the expected number as the limit for the part's sections.
    // Even the descriptions that give no section have to leave the part its one pipe.
    ASSERT_EQ(p->ShaftSectionCount(), int(c.Lengths.size())) << c.Xml;
    EXPECT_EQ(p->PipeCount(), 1);
    for (size_t i = 0; i < c.Lengths.size(); ++i) {
      EXPECT_NEAR(p->GetShaftSection(int(i))->Length, c.Lengths[i], 1e-6) << c.Xml;
      EXPECT_EQ(p->GetShaftSection(int(i))->SectionType(), c.Types[i]) << c.Xml;
    }
  }
  TDrillstring ds;
  TDSPart* p = ImportOne(ds, cases[0].Xml);
  // The old section type Box survives as the caption, while the section itself is an ordinary
  // uniform one.
  EXPECT_EQ(p->GetShaftSection(0)->Caption, "Box");
  EXPECT_DOUBLE_EQ(p->GetShaftSection(1)->OD, 0.17);
  // A joint of the old description lies between two sections. The first joint therefore becomes
  // the upper joint of the second section, and the first section keeps a plain joint.
  EXPECT_EQ(p->GetShaftSection(1)->UpperJoint().ConnectionType(), cntBend);
  EXPECT_FLOAT_EQ(p->GetShaftSection(1)->UpperJoint().Connection().BendAngle->Value, 0.02f);
  EXPECT_EQ(p->GetShaftSection(0)->UpperJoint().ConnectionType(), cntJoint);
  TDSPart* s = ImportOne(ds, cases[1].Xml);
  // The old CD of 0.21 becomes the blades' largest diameter.
  EXPECT_NEAR(s->GetShaftSection(1)->BladeGeometry().MaxDiameter, 0.21, 1e-7);
  EXPECT_EQ(s->GetShaftSection(1)->BladeGeometry().BladeCount, 3);
}

TEST_F(DrillstringFile, OlderMudMotorLobeCount) {
  // The count is the number before the colon: 7:8 gives 7. A text that is no number there, as in
  // A:8, gives 1, and without a colon the whole text is taken, so 5 gives 5.
  const struct {
    const char* Lobes;
    float Count;
  } cases[] = {{"7:8", 7}, {"A:8", 1}, {"5", 5}};
  for (const auto& c : cases) {
    const std::string xml =
        std::string("<Component><PartType>MudMotor</PartType><MudMotorData><Angle>0.03</Angle>"
                    "<MotorToolFace>1.5</MotorToolFace><Motor_Sections>"
                    "<Bit_Box><Neck><OD>0.17</OD><ID>0.05</ID><Length>0.4</Length></Neck></Bit_Box>"
                    "<BearingSection><Middle_Bearing><OD>0.17</OD><Length>1</Length><Blade_OD>0.2</Blade_OD>"
                    "<Blade_Count>4</Blade_Count></Middle_Bearing></BearingSection>"
                    "<BearingPack><Lower_Adjustable><OD>0.17</OD><Length>0.6</Length></Lower_Adjustable>"
                    "</BearingPack>"
                    "<PowerSection><PowerSection_Data><OD>0.17</OD><ID>0.06</ID><Length>5</Length>"
                    "<Lobe_Config>") +
        c.Lobes + "</Lobe_Config></PowerSection_Data></PowerSection></Motor_Sections></MudMotorData></Component>";
    TDrillstring ds;
    TMessageLog log;
    TDSPart* p = ImportOne(ds, xml);
    EXPECT_TRUE(log.Requests.empty());
    // One section each for Neck, Middle_Bearing, Lower_Adjustable and PowerSection_Data, in the
    // order in which they stand in the text.
    ASSERT_EQ(p->ShaftSectionCount(), 4) << c.Lobes;
    // The motor's data hang on the joint above the lowest section, not on the power section in
    // which the lobe text stands.
    const TDSAConnection& neck = p->GetShaftSection(0)->UpperJoint().Connection();
    EXPECT_EQ(neck.ConnectionType(), cntMudMotor);
    EXPECT_EQ(neck.MudMotorParameters.RotorLobeCount->Value, c.Count) << c.Lobes;
    EXPECT_EQ(p->GetShaftSection(1)->SectionType(), pstBlade);
    // The bend is put on the upper joint of the adjustable section. Its angle of 0.03 comes from
    // the head of the motor data, and both the angle and the tool face arrive marked as steered.
    const TDSAConnection& bend = p->GetShaftSection(2)->UpperJoint().Connection();
    EXPECT_EQ(bend.ConnectionType(), cntBend);
    EXPECT_FLOAT_EQ(bend.BendAngle->Value, 0.03f);
    EXPECT_TRUE(bend.BendAngle->Steering && bend.ToolFace->Steering);
    EXPECT_EQ(p->GetShaftSection(3)->Caption, "Power_Section");
  }
  // a missing blade-capable section is reported once and skipped
  TDrillstring ds;
  TMessageLog log;
  // TopSub has a lower section but no Middle_Top_Sub. The lower one is still imported, and the
  // message names the part, the element and the section that was not found.
  TDSPart* p = ImportOne(ds,
                         "<Component><Caption>M</Caption><PartType>MudMotor</PartType><MudMotorData>"
                         "<Motor_Sections><TopSub><Lower_Top_Sub><Length>1</Length></Lower_Top_Sub></TopSub>"
                         "</Motor_Sections></MudMotorData></Component>");
  EXPECT_EQ(p->ShaftSectionCount(), 1);
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text,
            "String Part Database loading error!Part = [M]; ElementNode = [TopSub]; SectionNode = [Middle_Top_Sub]");
}

TEST_F(DrillstringFile, OlderRotarySteerableUnit) {
  TDrillstring ds;
  // Three bodies with given masses become three pipes, and the two bearings and the steering data
  // become three links between them.
  TDSPart* p = ImportOne(
      ds,
      "<Component><PartType>RSS</PartType><RSSElementData>"
      "<Shaft><Shaft_Mass>300</Shaft_Mass><Shaft_Alignment_Datum>4</Shaft_Alignment_Datum>"
      "<Shaft_Geometry><S><Length>4</Length><OD>0.12</OD><ID>0.05</ID></S></Shaft_Geometry></Shaft>"
      "<Manifold><Manifold_Mass>80</Manifold_Mass><Manifold_Alignment_Datum>3</Manifold_Alignment_Datum>"
      "<Manifold_Geometry><S><Length>2</Length><OD>0.15</OD><ID>0.12</ID></S></Manifold_Geometry></Manifold>"
      "<OuterSleeve><OuterSleeve_Mass>60</OuterSleeve_Mass>"
      "<OuterSleeve_Alignment_Datum>2.5</OuterSleeve_Alignment_Datum><OuterSleeve_Geometry><S><Length>1</Length>"
      "<OD>0.17</OD><ID>0.15</ID></S></OuterSleeve_Geometry></OuterSleeve>"
      "<Bearing><ToolSize_Bias_Bearing_Locaton>"
      "<Manifold_Upperbearing><Upper_Bearing_Alignment_Datum>2.8</Upper_Bearing_Alignment_Datum>"
      "</Manifold_Upperbearing><Manifold_Lowerbearing><Lower_Bearing_Alignment_Datum>1.2"
      "</Lower_Bearing_Alignment_Datum></Manifold_Lowerbearing></ToolSize_Bias_Bearing_Locaton></Bearing>"
      "<Steering><MaxDeflection>0.004</MaxDeflection><DeflPercent>60</DeflPercent><DeflAngle>1.2</DeflAngle>"
      "</Steering></RSSElementData></Component>");
  ASSERT_EQ(p->PipeCount(), 3);
  ASSERT_EQ(p->LinkCount(), 3);
  EXPECT_EQ(p->Pipes().GetPipe(1)->ModelType(), pmtRigid);
  EXPECT_EQ(p->Pipes().GetPipe(2)->ModelType(), pmtRigid);
  // The datums of 3 and 2.5 are not copied as they stand but converted to alignments of 1 and 1.5.
  // The bearing links further down do keep their 2.8 and 1.2.
  EXPECT_DOUBLE_EQ(p->Pipes().GetPipe(1)->Alignment, 1);
  EXPECT_DOUBLE_EQ(p->Pipes().GetPipe(2)->Alignment, 1.5);
  EXPECT_NEAR(p->Pipes().GetPipe(0)->Mass(), 300, 1e-9);
  // The given masses add up, 300 + 80 + 60 = 440, so they take the place of what the sections'
  // geometry would give.
  EXPECT_NEAR(p->PartMass(), 440, 1e-9);
  // Pipe1 and Pipe2 are numbers in the part's pipe list, and the rows stand in the order in which
  // the links have to be made.
  const struct {
    TDSPipeLinkType Kind;
    int Pipe1, Pipe2;
    double Alignment;
  } links[] = {{pltRadialBearing, 0, 1, 2.8}, {pltRadialAxialBearing, 0, 1, 1.2}, {pltManifold, 1, 2, 4}};
  for (int i = 0; i < 3; ++i) {
    TDSPipeLink* l = p->Links.GetLink(i);
    EXPECT_EQ(l->LinkType, links[i].Kind) << i;
    // Pointers are compared: a link has to refer to the part's own pipes and not to equal copies.
    EXPECT_EQ(l->Pipe1, p->Pipes().GetPipe(links[i].Pipe1)) << i;
    EXPECT_EQ(l->Pipe2, p->Pipes().GetPipe(links[i].Pipe2)) << i;
    EXPECT_NEAR(l->Alignment, links[i].Alignment, 1e-12) << i;
  }
  // The steering values go to the manifold link, the last one, with DeflAngle ending up as its
  // Toolface.
  EXPECT_FLOAT_EQ(p->Links.GetLink(2)->DeflectionPercent->Value, 60);
  EXPECT_FLOAT_EQ(p->Links.GetLink(2)->Toolface->Value, 1.2f);
}

// Reads a complete old file and not just one component. Its part has Count in place of Quantity,
// and this has to become the quantity.
TEST_F(DrillstringFile, OlderBottomHoleAssemblyFile) {
  const fs::path f = Root / "old.bha";
  WriteAll(f,
           "<BHA><Caption>Old</Caption><Components>"
           "<Component><Caption>Stab</Caption><Count>2</Count><PartType>Stabilizer</PartType><StabilizerData>"
           "<L1>0.3</L1><L2>0.5</L2><L3>0.2</L3><OD>0.17</OD><ID>0.07</ID><CD>0.21</CD></StabilizerData>"
           "</Component></Components></BHA>");
  TDrillstring ds;
  ASSERT_TRUE(ds.LoadFromFile(f.string()));
  EXPECT_EQ(ds.DSAInfoType(), ditDS);
  ASSERT_EQ(ds.Count(), 1);
  EXPECT_EQ(ds.Parts(0)->Quantity(), 2);
  EXPECT_EQ(ds.Parts(0)->ShaftSectionCount(), 3);
  // One stabiliser is 0.3 + 0.5 + 0.2 = 1 long, and the string has two of them.
  EXPECT_NEAR(ds.TotalLength(), 2.0, 1e-6);
}

TEST_F(DrillstringFile, SteeringIdentifiersOfAManifoldLink) {
  TDSPart p;
  p.fCaption = "RSS";
  Add(p.Shaft(), 0.12, 0.05, 4)->Caption = "Shaft";
  TDSPipe* m = p.Pipes().NewPipe();
  m->SetCaption("Manifold");
  TDSPipeLink* l = p.Links.NewLink();
  // Only the link type is changed between the two calls. A manifold gives one identifier for the
  // tool face and one for the deflection, and a radial bearing gives none.
  l->LinkType = pltManifold;
  std::vector<std::string> lines;
  std::string names;
  l->AddSteeringIdents(lines, names);
  ASSERT_EQ(lines.size(), 2u);
  // Found at position 0, so the tool face comes first. The second name is searched for with its
  // comma, which shows how the names are joined.
  EXPECT_EQ(names.find("stp_Toolface_LN_Manifold_RSS_"), 0u) << names;
  EXPECT_NE(names.find(",stp_DeflectionPercent_LN_Manifold_RSS_"), std::string::npos) << names;
  l->LinkType = pltRadialBearing;
  // Emptied so that the two lines of the first call cannot be mistaken for lines of the bearing.
  lines.clear();
  l->AddSteeringIdents(lines, names);
  EXPECT_TRUE(lines.empty());
}

TEST(DrillstringValueText, ComputedValuesAreWrittenWithTheDigitsTheyNeed) {
  // Texts of the shortest decimal that reads back as the same double, in
  // the general layout: 15 digits where they do, else 16 or 17.
  const struct {
    double Value;
    // Null where the digits are not spelled out, as for the mass per metre of the drill pipe body;
    // such a value is only checked by reading its text back.
    const char* Text;
  } cases[] = {
      {0.1, "0.1"},
      {2.5e6, "2500000"},
      {9.81, "9.81"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {7850 * 3.141592653589793 / 4 * (0.127 * 0.127 - 0.1086104 * 0.1086104), nullptr},
      {-999.25, "-999.25"},
      {0, "0"},
  };
  for (const auto& c : cases) {
    const std::string t = XMLExactFloatText(c.Value);
    if (c.Text) {
      EXPECT_EQ(t, c.Text);
    }
    // Compared with no tolerance, because the text has to give back the very same double.
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), c.Value) << t;
    // The longest case is a sign, 17 digits, a point and an exponent such as e-308: 1 + 17 + 1 + 5
    // = 24 characters.
    EXPECT_LE(t.size(), 24u) << t;
    // Where 15 digits serve, the text is the plain writer's.
    if (std::strtod(XMLFloatText(c.Value).c_str(), nullptr) == c.Value) {
      // Reached for 0.1, for example. It is skipped for 0.1 + 0.2, whose 15 digits read 0.3, which
      // is a different double.
      EXPECT_EQ(t, XMLFloatText(c.Value));
    }
  }
}

TEST_F(DrillstringFile, AGivenValueCountsOnlyWithItsAutomaticFlagOff) {
  // Two sections alike but for one given value: equal while the value's
  // flag is on (nothing reads it then), different once it is off.
  const struct {
    const char* Name;
    // Give stores a value and SetAuto turns its automatic flag on or off, so one loop can run the
    // same steps for all four quantities.
    std::function<void(TDSPipeSection&, double)> Give;
    std::function<void(TDSPipeSection&, bool)> SetAuto;
  } cases[] = {
      {"linear mass", [](TDSPipeSection& s, double v) { s.SetLinearMass(v); },
       [](TDSPipeSection& s, bool a) { s.SetAutoLinearMass(a); }},
      {"axial stiffness", [](TDSPipeSection& s, double v) { s.SetLinearAxialStiffness(v); },
       [](TDSPipeSection& s, bool a) { s.SetAutoAxialStiffness(a); }},
      {"bending stiffness", [](TDSPipeSection& s, double v) { s.SetLinearBendingStiffness(v); },
       [](TDSPipeSection& s, bool a) { s.SetAutoBendingStiffness(a); }},
      {"torsion stiffness", [](TDSPipeSection& s, double v) { s.SetLinearTorsionStiffness(v); },
       [](TDSPipeSection& s, bool a) { s.SetAutoTorsionStiffness(a); }},
  };
  for (const auto& c : cases) {
    TDSPart pa, pb;
    TDSPipeSection* a = Add(pa.Shaft(), 0.127, 0.1086104, 9.45);
    TDSPipeSection* b = Add(pb.Shaft(), 0.127, 0.1086104, 9.45);
    // Different on purpose: as long as the flag is on, 11 and 12 must not make the sections
    // differ.
    c.Give(*a, 11);
    c.Give(*b, 12);
    EXPECT_TRUE(a->EqualTo(*b)) << c.Name;
    // Turning the flag off replaces the given value with the computed one. The 11 and 12 are lost
    // by this, and since the sections have the same shape they are still equal.
    c.SetAuto(*a, false);
    c.SetAuto(*b, false);  // both freeze the same computed value
    EXPECT_TRUE(a->EqualTo(*b)) << c.Name;
    // The 12 has to be given again, because freezing overwrote it. Now it is in use and differs
    // from the computed value that section a still holds.
    c.Give(*b, 12);
    EXPECT_FALSE(a->EqualTo(*b)) << c.Name;
    // Frozen computed values travel through a part file exactly.
    const fs::path f = Root / "frozen.xml";
    // Saves the part whose value was frozen and left alone, so that a long computed number is what
    // has to survive the file.
    ASSERT_TRUE(pa.SaveToFile(f.string()));
    TDSPart back;
    ASSERT_TRUE(back.LoadFromFile(f.string()));
    EXPECT_TRUE(back.EqualTo(pa)) << c.Name;
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
