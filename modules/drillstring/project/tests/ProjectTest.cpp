// The drill-string project: its seven lists, its ".dsaproj" file written and
// read back byte for byte, the list rules and the pending renames.

#include "modules/drillstring/project/Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/wellbore/Wellbore.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

constexpr double Pi = std::numbers::pi;

class DSAProjectFile : public TScratchTest {};

// A wellpath item with stations, tortuosity, build-and-turn intervals, a
// bottom-point design and an origin. The stations lie on one vertical arc
// of radius R built from 0 to 90 degrees towards azimuth 30 after a
// vertical 100 m.
constexpr double R = 573.0;

// The item belongs to P's list, so the returned reference holds only as long as the item stays
// there.
TDSAWellpathItem& AddWellpath(TDSAProject& P) {
  auto* w = static_cast<TDSAWellpathItem*>(P.List(ditWellpath).NewItem());
  // The angle brackets and the ampersand must be escaped in the file and come back unchanged.
  w->Caption = "Pad 3 <A&B>";
  w->Version = "1.4";
  TWellpath& W = w->Wellpath;
  W.SurveyPoints.NewPoint(0, 0, 0);
  // The arc starts here. Its first station, k = 1, is 15 degrees of arc further on: 573 * pi / 12
  // is 150.011049 after rounding, which gives MD 250.011049.
  W.SurveyPoints.NewPoint(100, 0, 30);
  // MDs to the micrometre, so that their file text reads back exactly.
  for (int k = 1; k <= 6; ++k) W.SurveyPoints.NewPoint(100 + std::round(R * (Pi / 2) * k / 6 * 1e6) / 1e6, 15.0 * k, 30);
  TWellpath_TortuosityInterval* t = W.Tortuosity.NewInterval();
  t->MDStart = 2000;
  t->MDEnd = 2500;
  t->Amplitude = 0.5;
  t->Period = 40;
  // The interval is stored but switched off. It also lies below the last station, whose MD is
  // about 1000.07, and the positions are checked against the plain arc.
  W.Tortuosity.Enabled = false;
  // The origin values, like 1.5, 2.5 and -0.75 below, have exact binary forms, so the test can
  // compare them for equality after the round trip.
  W.WellOrigine.NorthSouth = 15.25;
  W.WellOrigine.EastWest = -3.5;
  W.btrIntervals.StartInc = 1.5f;
  TWellpath_btrInterval* b = W.btrIntervals.NewInterval(false);
  b->EndPointMD = 400;
  b->BuildRate = 2.5;
  b->TurnRate = -0.75;
  W.bpInterval.EndPointMD = 1800;
  W.bpInterval.EndPointInc = 88.5;
  W.bpInterval.EndPointAzi = 210;
  W.bpInterval.Length = 60;
  // Runs after all stations are in, as the depths, offsets and doglegs that the test compares come
  // from this calculation.
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  return *w;
}

// Puts one item in each of five lists. The temperature and pressure lists stay empty, since their
// NewItem makes none.
void Fill(TDSAProject& P) {
  AddWellpath(P);
  P.List(ditWellbore).NewItem()->Caption = "Hole 12.25";
  TDSAInfoItem* ds = P.List(ditDS).NewItem();
  ds->Caption = "String A";
  P.List(ditBHA).NewItem()->Caption = "BHA A";
  static_cast<TDrillingFluid*>(P.List(ditFluidCase).NewItem())->Fluid->SetCaption("Mud 1.2");
}

TEST_F(DSAProjectFile, SaveLoadSaveGivesTheSameBytesAndTheSameSurvey) {
  TDSAProject P;
  Fill(P);
  // The test does not make "sub" itself, so the first save also has to create a missing folder.
  const fs::path First = Root / "sub" / "one.dsaproj", Second = Root / "two.dsaproj";
  ASSERT_TRUE(P.SaveToFile(First.string()));
  EXPECT_EQ(P.FileName, First.string());
  EXPECT_TRUE(XmllintAccepts(First));

  TDSAProject L;
  ASSERT_TRUE(L.LoadFromFile(First.string()));
  EXPECT_EQ(L.GetProjectFileName(), "one.dsaproj");
  ASSERT_TRUE(L.SaveToFile(Second.string()));
  // The two files have different names and equal bytes, so the project's file name cannot be part
  // of what is written.
  EXPECT_EQ(ReadAll(First), ReadAll(Second));

  // In the order of the TDSAInfoType values: one item in each of the first five lists, none in the
  // two for maps.
  const int Counts[] = {1, 1, 1, 1, 1, 0, 0};
  for (int k = 0; k < TDSAProject::ListCount; ++k) EXPECT_EQ(L.List(TDSAInfoType(k)).Count(), Counts[k]) << k;
  EXPECT_EQ(L.List(ditDS).Items(0)->Caption, "String A");
  EXPECT_EQ(L.List(ditBHA).Items(0)->Caption, "BHA A");
  EXPECT_EQ(L.List(ditWellbore).Items(0)->Caption, "Hole 12.25");
  EXPECT_EQ(static_cast<TDrillingFluid*>(L.List(ditFluidCase).Items(0))->Fluid->Caption(), "Mud 1.2");

  const auto& A = static_cast<TDSAWellpathItem&>(*P.List(ditWellpath).Items(0));
  const auto& B = static_cast<TDSAWellpathItem&>(*L.List(ditWellpath).Items(0));
  EXPECT_EQ(B.Caption, "Pad 3 <A&B>");
  EXPECT_EQ(B.Version, "1.4");
  // A must-pass check, since the loop below reads both surveys with the same index.
  ASSERT_EQ(B.Wellpath.Count(), A.Wellpath.Count());
  for (int i = 0; i < A.Wellpath.Count(); ++i) {
    SCOPED_TRACE(i);
    const TSurveyPointList &a = A.Wellpath.SurveyPoints, &b = B.Wellpath.SurveyPoints;
    // The measured depth is compared exactly because its text reads back to the same number; the
    // positions and doglegs are allowed a tiny difference.
    EXPECT_EQ(b.GetMD(i), a.GetMD(i));
    EXPECT_NEAR(b.GetTVD(i), a.GetTVD(i), 1e-9);
    EXPECT_NEAR(b.GetNS(i), a.GetNS(i), 1e-9);
    EXPECT_NEAR(b.GetEW(i), a.GetEW(i), 1e-9);
    EXPECT_NEAR(b.GetDogleg(i), a.GetDogleg(i), 1e-9);
  }
  // Minimum curvature on the arc is exact: at inclination I the hole has
  // gone down 100 + R sin I and out R (1 - cos I) towards azimuth 30.
  const TSurveyPointList& s = B.Wellpath.SurveyPoints;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    // Station k has the inclination 15 * k degrees. For k = 6 that is 90 degrees: the depth is 100
    // + 573 = 673 and H is 573, which splits into about 496.23 north and 286.5 east.
    const double I = Pi / 12 * k, H = R * (1 - std::cos(I));
    // The index is k + 1 because stations 0 and 1 belong to the vertical part. The tolerance
    // leaves room for the MDs being rounded to the micrometre.
    EXPECT_NEAR(s.GetTVD(k + 1), 100 + R * std::sin(I), 2e-6);
    EXPECT_NEAR(s.GetNS(k + 1), H * std::cos(Pi / 6), 2e-6);
    EXPECT_NEAR(s.GetEW(k + 1), H * std::sin(Pi / 6), 2e-6);
  }
  EXPECT_EQ(B.Wellpath.Tortuosity.Count(), 1);
  EXPECT_EQ(B.Wellpath.Tortuosity.GetInterval(0)->Period, 40);
  EXPECT_EQ(B.Wellpath.WellOrigine.NorthSouth, 15.25);
  EXPECT_EQ(B.Wellpath.WellOrigine.EastWest, -3.5);
  ASSERT_EQ(B.Wellpath.btrIntervals.Count(), 1);
  EXPECT_EQ(B.Wellpath.btrIntervals.GetItem(0)->TurnRate, -0.75);
  EXPECT_EQ(B.Wellpath.bpInterval.EndPointAzi, 210);
  EXPECT_EQ(B.Wellpath.bpInterval.Length, 60);
}

TEST_F(DSAProjectFile, TheRootHoldsTheSevenListsInOrder) {
  TDSAProject P;
  AddWellpath(P);
  TXMLDocument Doc;
  P.AddToXML(Doc);
  // This local Root hides the fixture's scratch folder of the same name; the test writes no file.
  TXMLNode Root = Doc.DocumentElement();
  EXPECT_EQ(Root.NodeName(), "DSAProject");
  const char* Names[] = {"Wellpaths", "Wellbores", "BHACases", "DSCases", "FluidCases", "TemperatureMaps",
                         "PressureDistributions"};
  // Only the wellpath list has an item, so seven children show that empty lists write their
  // element too.
  ASSERT_EQ(Root.ChildCount(), 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Root.Child(k).NodeName(), Names[k]);
  ASSERT_EQ(Root.Child(0).ChildCount(), 1);
  EXPECT_EQ(Root.Child(0).Child(0).NodeName(), "Wellpath");
  EXPECT_TRUE(Root.Child(0).Child(0).SelectNode("BottomPointIntervals"));
}

// Three ways to fail: a missing file gives no message, a broken one gives a message, and a
// well-formed file with another root is refused. After all three the name and the items must be as
// before.
TEST_F(DSAProjectFile, BadFilesChangeNothing) {
  TDSAProject P;
  Fill(P);
  P.FileName = "kept.dsaproj";
  {
    TMessageLog log;
    EXPECT_FALSE(P.LoadFromFile((Root / "none.dsaproj").string()));
    EXPECT_TRUE(log.Requests.empty());
  }
  const fs::path bad = Root / "bad.dsaproj";
  WriteAll(bad, "<DSAProject><Wellpaths><Wellpath>");
  {
    TMessageLog log;
    EXPECT_FALSE(P.LoadFromFile(bad.string()));
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, CannotLoadText(bad.string()));
  }
  const fs::path other = Root / "other.dsaproj";
  WriteAll(other, "<Wellpath><Caption>Y</Caption></Wellpath>");
  EXPECT_FALSE(P.LoadFromFile(other.string()));
  // The refused root is the case to watch here, as FileName is changed for a moment during that
  // load and has to be put back.
  EXPECT_EQ(P.FileName, "kept.dsaproj");
  EXPECT_EQ(P.List(ditWellpath).Count(), 1);
  EXPECT_EQ(P.List(ditDS).Count(), 1);
}

TEST(DSAProjectList, NewItemMakesTheKindsItemAndNoneForMaps) {
  TDSAProject P;
  // A dynamic_cast of a null pointer gives null, so this also fails if no item was made at all.
  EXPECT_NE(dynamic_cast<TDSAWellpathItem*>(P.List(ditWellpath).NewItem()), nullptr);
  EXPECT_NE(dynamic_cast<TWellbore*>(P.List(ditWellbore).NewItem()), nullptr);
  EXPECT_NE(dynamic_cast<TBHA*>(P.List(ditBHA).NewItem()), nullptr);
  TDSAInfoItem* ds = P.List(ditDS).NewItem();
  // A BHA is a drill string as well, so the first cast alone could not tell the two apart; the
  // second makes sure that this is a plain string.
  EXPECT_TRUE(dynamic_cast<TDrillstring*>(ds) && !dynamic_cast<TBHA*>(ds));
  EXPECT_NE(dynamic_cast<TDrillingFluid*>(P.List(ditFluidCase).NewItem()), nullptr);
  for (TDSAInfoType t : {ditTemperatureMap, ditPressureMap}) {
    EXPECT_EQ(P.List(t).NewItem(), nullptr);
    EXPECT_EQ(P.List(t).Count(), 0);
  }
  EXPECT_EQ(ds->Project(), &P);
  EXPECT_EQ(ds->Owner(), &P.List(ditDS));
  EXPECT_EQ(P.List(ditWellpath).Items(0)->DSAInfoType(), ditWellpath);
}

TEST(DSAProjectList, CaptionsAreUniqueAndLookedUpIgnoringCase) {
  TDSAProject P;
  TDSAInfoList& L = P.List(ditWellpath);
  const std::string S = base::LocalisedStrings(181515);
  L.NewItem()->Caption = S + " 1";
  L.NewItem()->Caption = S + " 2";
  TDSAInfoItem* c = L.NewItem();
  // Numbers 1 and 2 are in use, so 3 is the first free one. The call both returns the caption and
  // sets it on the item.
  EXPECT_EQ(c->InitUniqueCaption(), S + " 3");
  EXPECT_EQ(c->Caption, S + " 3");
  EXPECT_EQ(L.GetItemByCaption(S + " 2"), L.Items(1));
  EXPECT_EQ(L.GetItemByCaption(zq::UpperCase(S) + " 2"), L.Items(1));
  EXPECT_EQ(L.GetItemByCaption("none"), nullptr);

  c->Caption = zq::LowerCase(S) + " 1";  // another item's caption in another case
  // The clash is found although the case differs, so the item gets the caption passed in. "Free"
  // below clashes with nothing and stays, and the passed caption is then ignored.
  L.ApplyNewItemCaption(*c, S + " 3");
  EXPECT_EQ(c->Caption, S + " 3");
  c->Caption = "Free";
  L.ApplyNewItemCaption(*c, S + " 3");
  EXPECT_EQ(c->Caption, "Free");
}

// The element's name must equal the list's own tag, here "DSCases", ignoring case. "Wellbores" is
// therefore refused even though it holds a "DSCase", while "dscases" is accepted.
TEST(DSAProjectList, AnElementOfAnotherNameKeepsTheList) {
  TDSAProject P;
  TDSAInfoList& L = P.List(ditDS);
  L.NewItem()->Caption = "Kept";
  TXMLDocument Doc;
  ASSERT_TRUE(Doc.LoadFromText("<Wellbores><DSCase><Caption>X</Caption></DSCase></Wellbores>"));
  L.LoadFromXMLNode(Doc.DocumentElement());
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Items(0)->Caption, "Kept");
  TXMLDocument Two;
  ASSERT_TRUE(Two.LoadFromText("<dscases><DSCase><Caption>X</Caption></DSCase><DSCase/></dscases>"));
  L.LoadFromXMLNode(Two.DocumentElement());
  // The two items read take the place of "Kept"; had they been added to it, the count would be 3.
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Items(0)->Caption, "X");
}

TEST(DSAProject, FileNameWithoutItsFolder) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/home/u/wells/North field.dsaproj", "North field.dsaproj"},
      {"C:\\Projects\\A.dsaproj", "A.dsaproj"},
      {"plain.dsaproj", "plain.dsaproj"},
      {"", ""}};
  for (auto [f, n] : Cases) {
    TDSAProject P;
    P.FileName = f;
    EXPECT_EQ(P.GetProjectFileName(), n) << f;
    EXPECT_EQ(P.ProjectFileName(), n) << f;
  }
}

// One rename has to reach both a drill string and a BHA, and the spelling "monel" in the BHA shows
// that materials are matched ignoring case.
TEST(DSAProject, PendingMaterialRenamesReachTheStringsAndAreThenForgotten) {
  TDSAProject P;
  auto* ds = static_cast<TDrillstring*>(P.List(ditDS).NewItem());
  TDSPipeSection* s = ds->NewPart(false)->Shaft()->NewSection();
  s->SetMaterialCaption("Monel");
  auto* bha = static_cast<TDrillstring*>(P.List(ditBHA).NewItem());
  bha->NewPart(false)->Shaft()->NewSection()->SetMaterialCaption("monel");
  P.AddItemToRename({dbtMaterials, "Monel", "Monel_one.dsaproj"});
  // The old caption is the same but the kind is another, so the material must not become "Other".
  P.AddItemToRename({dbtFormations, "Monel", "Other"});
  ASSERT_EQ(P.ItemsToRename().size(), 2u);
  EXPECT_EQ(P.ItemsToRename()[0].NewCaption, "Monel_one.dsaproj");
  P.ApplyRenames();
  EXPECT_EQ(s->MaterialCaption(), "Monel_one.dsaproj");
  std::vector<std::string> used;
  bha->AppendUsedMaterialCaptionList(used);
  EXPECT_EQ(used, std::vector<std::string>{"Monel_one.dsaproj"});
  // The formation rename was not applied to anything, yet it is forgotten along with the material
  // one.
  EXPECT_TRUE(P.ItemsToRename().empty());
}

TEST(DSAColorSchemes, NamesAndLookUp) {
  EXPECT_EQ(GetColorSchemeName(clsLuna), "Luna");
  EXPECT_EQ(GetColorSchemeName(clsObsidium), "Obsidium");
  EXPECT_EQ(GetColorSchemeName(clsSilver), "Silver");
  EXPECT_EQ(GetColorSchemeByName("OBSIDIUM"), clsObsidium);
  EXPECT_EQ(GetColorSchemeByName("luna"), clsLuna);
  // A name that matches no scheme gives the same answer as "Silver", so a caller cannot tell the
  // two apart.
  EXPECT_EQ(GetColorSchemeByName("Graphite"), clsSilver);
}

}  // namespace
}  // namespace zq::modules::drillstring

namespace zq::modules::drillstring {
namespace {

// Both flags start as true, and an element that is missing leaves its flag alone. The third row
// has the two elements in reverse order, so reading must go by name and not by position.
TEST(DSAProjectData, ExportAndReportFlagsReadAndWritten) {
  TDSAProjectData fresh;
  EXPECT_TRUE(fresh.NeedToExport());
  EXPECT_TRUE(fresh.NeedToReport);
  const struct {
    const char* Xml;
    bool Export, Report;
  } cases[] = {
      {"<D><Export>false</Export></D>", false, true},
      {"<D><Report>false</Report></D>", true, false},
      {"<D><Report>false</Report><Export>false</Export></D>", false, false},
      {"<D/>", true, true},
  };
  for (const auto& c : cases) {
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(c.Xml));
    // A new object for each row, so that a flag set to false by one row cannot carry over to the
    // next.
    TDSAProjectData d;
    d.LoadFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(d.NeedToExport(), c.Export) << c.Xml;
    EXPECT_EQ(d.NeedToReport, c.Report) << c.Xml;
    // Both writers put "Export" then "Report" under the element given.
    for (int way = 0; way < 2; ++way) {
      TXMLDocument out;
      TXMLNode root = out.CreateElement("D");
      out.SetDocumentElement(root);
      if (way == 0)
        d.AddToXML(out, root);
      else
        d.SaveToXML(out, root);
      std::vector<std::string> names, texts;
      // Only nodes of type 1, the elements, are collected, so text between them does not count as
      // an entry.
      for (TXMLNode n = root.FirstChild(); n; n = n.NextSibling())
        if (n.NodeType() == 1) {
          names.push_back(n.NodeName());
          texts.push_back(n.TextContent());
        }
      EXPECT_EQ(names, (std::vector<std::string>{"Export", "Report"})) << c.Xml;
      EXPECT_EQ(texts, (std::vector<std::string>{c.Export ? "true" : "false", c.Report ? "true" : "false"})) << c.Xml;
    }
  }
}

TEST(DSAInfoList, ItemsBelongToTheListAndItsProject) {
  TDSAProject P;
  TDSAInfoList& L = P.List(ditFluidCase);
  EXPECT_EQ(L.Project(), &P);
  EXPECT_EQ(L.XMLTagName(), "FluidCases");
  EXPECT_EQ(L.Caption(), "Fluids");
  EXPECT_EQ(P.List(ditWellpath).Caption(), "Well Trajectory");
  EXPECT_EQ(L.ItemCaption(), base::LocalisedStrings(185042));
  TDSAInfoItem* a = L.NewItem();
  TDSAInfoItem* b = L.NewItem();
  EXPECT_EQ(a->Owner(), &L);
  EXPECT_EQ(a->Project(), &P);
  EXPECT_TRUE(a->NeedToSaveItem());
  EXPECT_EQ(L.NeedToExportCount(), 2);
  // Changes the flag of b alone, which takes the export count from 2 to 1.
  b->SetNeedToExport(false);
  EXPECT_EQ(L.NeedToExportCount(), 1);
  EXPECT_EQ(L.NeedToReportCount(), 0);
  // An item's element does not carry the flags, and reading one keeps them.
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText("<DSCase><Caption>S</Caption><Export>false</Export></DSCase>"));
  TDSAInfoItem* s = P.List(ditDS).NewItem();
  s->LoadFromXMLNode(doc.DocumentElement());
  EXPECT_EQ(s->Caption, "S");
  EXPECT_TRUE(s->NeedToExport());
  // Taken out, an item is on its own: no owner, no project, nothing to
  // name in a merge until it is given one.
  std::unique_ptr<TDSAInfoItem> taken = L.TakeItem(0);
  EXPECT_EQ(L.Count(), 1);
  EXPECT_EQ(taken->Owner(), nullptr);
  EXPECT_EQ(taken->Project(), nullptr);
  EXPECT_EQ(taken->InitUniqueCaption(), taken->Caption);  // no list: unchanged
  taken->SetProject(&P);
  EXPECT_EQ(taken->Project(), &P);
}

TEST(DSAInfoList, DescriptionIsCorrectAsksEveryItem) {
  // An empty drill string answers false with one error; a new fluid case
  // is correct. The list goes on after a false answer.
  const struct {
    TDSAInfoType Kind;
    int Items;
    bool Result;
    size_t Errors;
  } cases[] = {{ditDS, 0, true, 0}, {ditDS, 1, false, 1}, {ditDS, 3, false, 3}, {ditFluidCase, 2, true, 0}};
  for (const auto& c : cases) {
    // A new project for each row, so that items of an earlier row do not add to the error count.
    TDSAProject P;
    TDSAInfoList& L = P.List(c.Kind);
    for (int i = 0; i < c.Items; ++i) L.NewItem();
    // Both lists are passed through the whole check and filled along the way: three empty strings
    // leave three errors, where stopping at the first would leave one.
    std::vector<std::string> w, e;
    EXPECT_EQ(L.DescriptionIsCorrect(w, e), c.Result) << c.Kind << " " << c.Items;
    EXPECT_EQ(e.size(), c.Errors) << c.Kind << " " << c.Items;
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
