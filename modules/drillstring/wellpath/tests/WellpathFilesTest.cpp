// The wellpath's XML files: the element written and read back byte for
// byte, the readers' rules on hand-written files and the older
// "WellpathSections" form.

#include "modules/drillstring/wellpath/WellpathFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/drillstring/tests/DrillstringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

constexpr double Pi = std::numbers::pi;

// Adds nothing to the scratch test; the name groups the tests, which write their files under Root.
class WellpathFiles : public TScratchTest {};

// A wellpath with every part the file holds.
void FillEverything(TWellpath& W) {
  // The quotes, angle brackets and ampersand must be escaped in the file and come back unchanged.
  W.Caption = "Well 7 \"north\" <A&B>";
  W.Version = "2.1";
  W.RealTimeData = true;
  W.MDIncrement = 12.5f;
  // The angles are exact in binary (15.5, 47.25, 61.125), so they can be compared for equality
  // after reading. The first station lies at MD 0, so the reader adds no surface station and the
  // count stays at five.
  const double Stations[][3] = {{0, 0, 0}, {300, 0, 0}, {450, 15.5, 40}, {900, 47.25, 61.125}, {1400, 88, 75}};
  for (auto& s : Stations) W.SurveyPoints.NewPoint(s[0], s[1], s[2]);
  TWellpath_TortuosityInterval* t = W.Tortuosity.NewInterval();
  t->MDStart = 320;
  t->MDEnd = 800;
  t->Amplitude = 0.75;
  t->Period = 60;
  t->IntervalType = titAzi;
  // Amplitude and Period are left as they were made, so the file also has to carry initial values.
  TWellpath_TortuosityInterval* s = W.Tortuosity.NewInterval();
  s->MDStart = 900;
  s->MDEnd = 1200;
  s->IntervalType = titSpiral;
  // The flag and both intervals are set before ApplyTortuosity, which works from them.
  W.Tortuosity.Enabled = true;
  W.ApplyTortuosity();
  W.WellOrigine.NorthSouth = -12.25;
  // A number this small would vanish in a format with few fixed decimals.
  W.WellOrigine.EastWest = 1e-7;
  W.btrIntervals.StartInc = 2.5f;
  // 33.3 and 6.096 have no exact single-precision form. They are compared as floats later, so the
  // text must lead back to the same float.
  W.btrIntervals.StartAzi = 33.3f;
  W.btrIntervals.MDIncrement = 6.096f;
  TWellpath_btrInterval* b = W.btrIntervals.NewInterval(false);
  b->EndPointMD = 500;
  b->BuildRate = 3;
  b->TurnRate = -1.5;
  b->EndPointInc = 17.5;
  b->EndPointAzi = 20;
  // Only the depth is set here. The other values of this interval go through the file with what
  // NewInterval gave them.
  TWellpath_btrInterval* c = W.btrIntervals.NewInterval(false);
  c->EndPointMD = 750.125;
  W.bpInterval.EndPointMD = 2000;
  W.bpInterval.EndPointInc = 85;
  W.bpInterval.EndPointAzi = 190;
  W.bpInterval.BuildRate = 2;
  W.bpInterval.TurnRate = 0.5;
  W.bpInterval.Length = 120;
  // The three MDIncrement values of the wellpath, the intervals and the bottom point differ (12.5,
  // 6.096 and 3), so a mix-up between them would be noticed.
  W.bpInterval.MDIncrement = 3;
}

TEST_F(WellpathFiles, SaveLoadSaveGivesTheSameBytesAndTheSameTrajectory) {
  TWellpath W;
  FillEverything(W);
  // The folder "sub" is not made by the test: saving has to create it.
  const fs::path First = Root / "sub" / "a.xml", Second = Root / "b.xml";
  ASSERT_TRUE(SaveWellpathToFile(W, First.string()));
  EXPECT_EQ(W.fFileName, First.string());
  EXPECT_TRUE(XmllintAccepts(First));

  TWellpath R;
  ASSERT_TRUE(LoadWellpathFromFile(R, First.string()));
  ASSERT_TRUE(SaveWellpathToFile(R, Second.string()));
  // Equal bytes cover every value written, the computed positions included. They cannot show a
  // value that is left out of both files, which is why the members are compared one by one below.
  EXPECT_EQ(ReadAll(First), ReadAll(Second));

  EXPECT_EQ(R.Caption, W.Caption);
  EXPECT_EQ(R.Version, "2.1");
  EXPECT_TRUE(R.RealTimeData);
  EXPECT_EQ(R.MDIncrement, 12.5f);
  ASSERT_EQ(R.SurveyPoints.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // MD and the angles must be equal to the last bit, as they are written with all their digits.
    // The computed values that follow are allowed a small difference.
    EXPECT_EQ(R.SurveyPoints.GetMD(i), W.SurveyPoints.GetMD(i));
    EXPECT_EQ(R.SurveyPoints.GetInc(i), W.SurveyPoints.GetInc(i));
    EXPECT_EQ(R.SurveyPoints.GetAzi(i), W.SurveyPoints.GetAzi(i));
    EXPECT_NEAR(R.SurveyPoints.GetTVD(i), W.SurveyPoints.GetTVD(i), 1e-9);
    EXPECT_NEAR(R.SurveyPoints.GetNS(i), W.SurveyPoints.GetNS(i), 1e-9);
    EXPECT_NEAR(R.SurveyPoints.GetEW(i), W.SurveyPoints.GetEW(i), 1e-9);
    EXPECT_NEAR(R.SurveyPoints.GetDogleg(i), W.SurveyPoints.GetDogleg(i), 1e-9);
  }
  EXPECT_TRUE(R.Tortuosity.Enabled);
  ASSERT_EQ(R.Tortuosity.Count(), 2);
  EXPECT_EQ(R.Tortuosity.GetInterval(0)->IntervalType, titAzi);
  EXPECT_EQ(R.Tortuosity.GetInterval(0)->Amplitude, 0.75);
  // The second interval has another kind than the first, so a reader that gave both the same type
  // would fail.
  EXPECT_EQ(R.Tortuosity.GetInterval(1)->IntervalType, titSpiral);
  EXPECT_EQ(R.WellOrigine.NorthSouth, -12.25);
  EXPECT_EQ(R.WellOrigine.EastWest, 1e-7);
  EXPECT_EQ(R.btrIntervals.StartAzi, 33.3f);
  EXPECT_EQ(R.btrIntervals.MDIncrement, 6.096f);
  ASSERT_EQ(R.btrIntervals.Count(), 2);
  EXPECT_EQ(R.btrIntervals.GetItem(0)->TurnRate, -1.5);
  EXPECT_EQ(R.btrIntervals.GetItem(1)->EndPointMD, 750.125);
  EXPECT_EQ(R.bpInterval.EndPointMD, 2000);
  EXPECT_EQ(R.bpInterval.EndPointAzi, 190);
  EXPECT_EQ(R.bpInterval.Length, 120);
  EXPECT_EQ(R.bpInterval.MDIncrement, 3);
}

// Values that need more than fifteen digits (a station computed by the
// program, a third of a degree): the file keeps every digit, so they read
// back as themselves and a second save writes the bytes of the first.
TEST_F(WellpathFiles, ValuesOfSeventeenDigitsReadBackAsThemselves) {
  TWellpath W;
  // Values whose short decimal text is another number. 0.1 + 0.2 is 0.30000000000000004; written
  // with fifteen digits it would read back as 0.3, a different double. 89.999999999999986 is the
  // double next below 90.
  const double Stations[][3] = {{0, 0, 0}, {1000.0 / 3, 100.0 / 3, 200.0 / 3}, {2000.0 / 3, 0.1 + 0.2, 359.0 / 7},
                                {1234.5678901234567, 89.999999999999986, 123.45678901234567}};
  for (auto& s : Stations) W.SurveyPoints.NewPoint(s[0], s[1], s[2]);
  // Calculated before saving, so that W holds positions to compare with those R computes after
  // reading.
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  W.WellOrigine.NorthSouth = 0.1 + 0.2;
  W.WellOrigine.EastWest = -1.0 / 3;
  // The origin, an interval and the bottom point get such values too, because each is written by
  // lines of its own.
  TWellpath_btrInterval* b = W.btrIntervals.NewInterval(false);
  b->EndPointMD = 2000.0 / 3;
  b->BuildRate = 1.0 / 7;
  W.bpInterval.EndPointMD = 2500.0 / 3;
  W.bpInterval.TurnRate = 2.0 / 3;
  const fs::path First = Root / "a.xml", Second = Root / "b.xml";
  ASSERT_TRUE(SaveWellpathToFile(W, First.string()));
  TWellpath R;
  ASSERT_TRUE(LoadWellpathFromFile(R, First.string()));
  ASSERT_TRUE(SaveWellpathToFile(R, Second.string()));
  EXPECT_EQ(ReadAll(First), ReadAll(Second));
  ASSERT_EQ(R.SurveyPoints.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(R.SurveyPoints.GetMD(i), Stations[i][0]);
    EXPECT_EQ(R.SurveyPoints.GetInc(i), Stations[i][1]);
    EXPECT_EQ(R.SurveyPoints.GetAzi(i), Stations[i][2]);
    // Equality, not nearness: the same MD, Inc and Azi put through the same calculation must give
    // the same doubles. A lost digit in any station would show here as well.
    EXPECT_EQ(R.SurveyPoints.GetTVD(i), W.SurveyPoints.GetTVD(i));
    EXPECT_EQ(R.SurveyPoints.GetNS(i), W.SurveyPoints.GetNS(i));
    EXPECT_EQ(R.SurveyPoints.GetEW(i), W.SurveyPoints.GetEW(i));
  }
  EXPECT_EQ(R.WellOrigine.NorthSouth, 0.1 + 0.2);
  EXPECT_EQ(R.WellOrigine.EastWest, -1.0 / 3);
  ASSERT_EQ(R.btrIntervals.Count(), 1);
  EXPECT_EQ(R.btrIntervals.GetItem(0)->EndPointMD, 2000.0 / 3);
  EXPECT_EQ(R.btrIntervals.GetItem(0)->BuildRate, 1.0 / 7);
  EXPECT_EQ(R.bpInterval.EndPointMD, 2500.0 / 3);
  EXPECT_EQ(R.bpInterval.TurnRate, 2.0 / 3);
}

TEST_F(WellpathFiles, TheElementHoldsItsPartsInOrderWithTheTypeOfTortuosityAsText) {
  TWellpath W;
  FillEverything(W);
  // Switched off so that the list of names below has no "RealTimeData"; the element is written
  // only when the flag is set.
  W.RealTimeData = false;
  // Two points, so that the count of children further down tells a filled element from an empty
  // one.
  W.DetailedSurvey.NewPoint(0, 0, 0);
  W.DetailedSurvey.NewPoint(10, 0.5, 3);
  TXMLDocument Doc;
  // The empty node makes the wellpath's element the root of Doc, where the next line fetches it.
  AddWellpathToXML(W, Doc, TXMLNode());
  TXMLNode e = Doc.DocumentElement();
  std::vector<std::string> Names;
  for (TXMLNode c = e.FirstChild(); c; c = c.NextSibling()) Names.push_back(c.NodeName());
  // The comparison covers number and order at once: an element added, dropped or moved in
  // AddWellpathToXML fails here.
  EXPECT_EQ(Names, (std::vector<std::string>{"Caption", "Version", "InputSettings", "SurveyPoints", "Tortuosity",
                                             "DetailedSurvey", "WellOrigine", "BuildTurnRateIntervals",
                                             "BottomPointIntervals"}));
  EXPECT_EQ(e.SelectNode("InputSettings").SelectNode("MDStep").TextContent(), "12.5");
  TXMLNode t = e.SelectNode("Tortuosity").SelectNode("TortuosityIntervals").FirstChild();
  EXPECT_EQ(t.SelectNode("IntervalType").TextContent(), "Azi");
  // A station keeps its own angles, not the tortuous ones.
  TXMLNode p = e.SelectNode("SurveyPoints").Child(2);
  // Child 2 is the station at MD 450, inside the azimuth interval from 320 to 800. The text must
  // be the station's own 40, without the interval's offset.
  EXPECT_EQ(p.SelectNode("Azi").TextContent(), "40");
  std::vector<std::string> PointNames;
  for (TXMLNode c = p.FirstChild(); c; c = c.NextSibling()) PointNames.push_back(c.NodeName());
  // The computed TVD, NS and EW follow the three values that are read back.
  EXPECT_EQ(PointNames, (std::vector<std::string>{"MD", "Inc", "Azi", "TVD", "NS", "EW"}));
  EXPECT_TRUE(e.SelectNode("BottomPointIntervals").SelectNode("BottomPointDescription"));
  EXPECT_EQ(e.SelectNode("DetailedSurvey").ChildCount(), 2);
  // The detailed survey is written, not read back.
  TWellpath R;
  // Reads from the tree just built, without a file between.
  LoadWellpathFromXMLNode(R, e);
  EXPECT_EQ(R.DetailedSurvey.Count(), 0);
  EXPECT_FALSE(R.RealTimeData);
}

// The minimum-curvature arc from the vertical to the horizontal over 100 m:
// radius 200/pi, so TVD = 100 + R and N = R at the end.
TEST_F(WellpathFiles, AHandWrittenFileStartingBelowTheSurfaceGetsASurfaceStation) {
  const fs::path f = Root / "w.xml";
  // The root is written in small letters, and still read as a wellpath. The TVD of 999 contradicts
  // the survey, and the last azimuth is the word NULL instead of a number.
  WriteAll(f,
           "<?xml version=\"1.0\"?>\n<wellpath><Caption>H</Caption>"
           "<InputSettings><MDStep>30</MDStep></InputSettings>"
           "<SurveyPoints><SurveyPoint><MD>100</MD><Inc>0</Inc><Azi>0</Azi><TVD>999</TVD></SurveyPoint>"
           "<SurveyPoint><MD>200</MD><Inc>90</Inc><Azi>NULL</Azi></SurveyPoint></SurveyPoints></wellpath>");
  TWellpath W;
  ASSERT_TRUE(LoadWellpathFromFile(W, f.string()));
  EXPECT_EQ(W.Caption, "H");
  EXPECT_EQ(W.MDIncrement, 30.0f);
  // Two stations in the file and the surface station put before them.
  ASSERT_EQ(W.SurveyPoints.Count(), 3);
  EXPECT_EQ(W.SurveyPoints.GetMD(0), 0);
  EXPECT_EQ(W.SurveyPoints.GetMD(1), 100);
  EXPECT_NEAR(W.SurveyPoints.GetTVD(1), 100, 1e-9);  // the stored TVD is recomputed
  // A bend of 90 degrees over 100 m has the radius 100 / (pi / 2) = 63.66 m, so TVD ends at 163.66
  // and north at 63.66.
  const double R = 200 / Pi;
  EXPECT_NEAR(W.SurveyPoints.GetTVD(2), 100 + R, 1e-9);
  EXPECT_NEAR(W.SurveyPoints.GetNS(2), R, 1e-9);
  // No departure to the east means that the azimuth given as NULL counted as 0.
  EXPECT_NEAR(W.SurveyPoints.GetEW(2), 0, 1e-9);
}

TEST_F(WellpathFiles, ReaderRulesOnHandWrittenElements) {
  // The body of a "Wellpath" element, then the number of stations and the first station expected
  // after reading. In the first case the MD is 0 and not 150, because the added surface station
  // comes first. In the last, the foreign node already gives a first station at MD 0, so none is
  // added and the count stays two.
  struct TCase {
    const char* Name;
    const char* Body;
    int Stations;
    double FirstMD, FirstInc, FirstAzi;
  } Cases[] = {
      {"first station at 150 gets a surface station with its direction",
       "<SurveyPoints><SurveyPoint><MD>150</MD><Inc>5</Inc><Azi>30</Azi></SurveyPoint>"
       "<SurveyPoint><MD>250</MD><Inc>6</Inc><Azi>31</Azi></SurveyPoint></SurveyPoints>",
       3, 0, 5, 30},
      {"Sections instead of SurveyPoints, WellpathSection stations",
       "<Sections><WellpathSection><MD>0</MD><Inc>1</Inc><Azi>2</Azi></WellpathSection>"
       "<wellpathsection><MD>50</MD><Inc>3</Inc><Azi>4</Azi></wellpathsection></Sections>",
       2, 0, 1, 2},
      {"a node of another name is a station of zeros",
       "<SurveyPoints><Other><MD>70</MD></Other><SurveyPoint><MD>80</MD><Inc>9</Inc><Azi>9</Azi></SurveyPoint>"
       "</SurveyPoints>",
       2, 0, 0, 0},
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TXMLDocument Doc;
    // The body is put into its root here, so that the cases show only what differs between them.
    ASSERT_TRUE(Doc.LoadFromText(std::string("<Wellpath>") + c.Body + "</Wellpath>"));
    TWellpath W;
    LoadWellpathFromXMLNode(W, Doc.DocumentElement());
    // Asserted, because the lines below need a first station to look at.
    ASSERT_EQ(W.SurveyPoints.Count(), c.Stations);
    EXPECT_EQ(W.SurveyPoints.GetMD(0), c.FirstMD);
    EXPECT_EQ(W.SurveyPoints.GetInc(0), c.FirstInc);
    EXPECT_EQ(W.SurveyPoints.GetAzi(0), c.FirstAzi);
  }
}

TEST_F(WellpathFiles, IntervalsCountEveryChildAndAFileWithoutBottomPointKeepsIt) {
  TXMLDocument Doc;
  ASSERT_TRUE(Doc.LoadFromText(
      "<Wellpath><BuildTurnRateIntervals><StartInc>4</StartInc><Intervals>"
      "<Interval><EndPointMD>300</EndPointMD><BuildRate>2</BuildRate><TurnRate>1</TurnRate></Interval>"
      "<Note/><INTERVAL><EndPointMD>600</EndPointMD></INTERVAL></Intervals></BuildTurnRateIntervals>"
      "<Tortuosity><Enabled>true</Enabled><TortuosityIntervals>"
      "<TortuosityInterval><MDStart>1</MDStart><IntervalType>spiral</IntervalType></TortuosityInterval>"
      "<tortuosityinterval><MDStart>2</MDStart></tortuosityinterval></TortuosityIntervals></Tortuosity>"
      "</Wellpath>"));
  TWellpath W;
  // Set before reading. The text has no bottom point, so the 55 must still be there at the end.
  W.bpInterval.Length = 55;
  LoadWellpathFromXMLNode(W, Doc.DocumentElement());
  EXPECT_EQ(W.btrIntervals.StartInc, 4.0f);
  // "Note" counts as an interval too, and "INTERVAL" is read in spite of its capitals.
  ASSERT_EQ(W.btrIntervals.Count(), 3);
  EXPECT_EQ(W.btrIntervals.GetItem(0)->EndPointMD, 300);
  EXPECT_EQ(W.btrIntervals.GetItem(0)->BuildRate, 2);
  // The interval that stands for "Note": a place in the list with nothing read into it.
  EXPECT_EQ(W.btrIntervals.GetItem(1)->EndPointMD, 0);
  EXPECT_EQ(W.btrIntervals.GetItem(2)->EndPointMD, 600);
  // Only exactly named tortuosity intervals count; an unknown kind stays Inc.
  EXPECT_TRUE(W.Tortuosity.Enabled);
  // The second interval element is in small letters and is passed over. The kind "spiral" is not
  // taken for "Spiral" either, so upper and lower case matter in both places.
  ASSERT_EQ(W.Tortuosity.Count(), 1);
  EXPECT_EQ(W.Tortuosity.GetInterval(0)->IntervalType, titInc);
  EXPECT_EQ(W.bpInterval.Length, 55);
}

TEST_F(WellpathFiles, TheOlderSectionsFileGivesItsStationsWithoutASurfaceStation) {
  const fs::path f = Root / "old.xml";
  WriteAll(f,
           "<WellpathSections><WellpathSection><MD>100</MD><Inc>0</Inc><Azi>0</Azi></WellpathSection>"
           "<WellpathSection><MD>200</MD><Inc>90</Inc><Azi>90</Azi></WellpathSection>"
           "<InputSettings><MDStep>1</MDStep></InputSettings></WellpathSections>");
  TWellpath W;
  ASSERT_TRUE(LoadWellpathFromFile(W, f.string()));
  // The two sections and "InputSettings", which becomes a station of zeros at the end.
  ASSERT_EQ(W.SurveyPoints.Count(), 3);  // every child is a station
  EXPECT_EQ(W.SurveyPoints.GetMD(0), 100);
  EXPECT_EQ(W.SurveyPoints.GetMD(2), 0);
  // The step of 1 in the file is not taken over, since this form gives stations alone; 10 is the
  // step a new wellpath starts with.
  EXPECT_EQ(W.MDIncrement, 10.0f);
  // The same bend of 90 degrees over 100 m, but positions start from 0 at the first station, MD
  // 100. TVD is therefore R and not 100 + R, and with azimuth 90 the departure is all to the east.
  const double R = 200 / Pi;
  EXPECT_NEAR(W.SurveyPoints.GetTVD(1), R, 1e-9);
  EXPECT_NEAR(W.SurveyPoints.GetEW(1), R, 1e-9);
}

// One wellpath goes through all the failing loads, so the checks at the end speak for each of
// them.
TEST_F(WellpathFiles, BadFilesChangeNothing) {
  TWellpath W;
  W.SurveyPoints.NewPoint(0, 0, 0);
  W.SurveyPoints.NewPoint(10, 1, 1);
  W.Caption = "Kept";
  {
    // Each load has a log in a block of its own, so that its messages are counted apart from the
    // others.
    TMessageLog log;
    EXPECT_FALSE(LoadWellpathFromFile(W, (Root / "none.xml").string()));
    // A missing file is no error to report: the load gives false and stays silent.
    EXPECT_TRUE(log.Requests.empty());
  }
  const fs::path bad = Root / "bad.xml";
  // The elements are not closed, so this is not a well-formed document. It begins with a caption,
  // which must not reach the wellpath.
  WriteAll(bad, "<Wellpath><Caption>X</Caption><SurveyPoints>");
  {
    TMessageLog log;
    EXPECT_FALSE(LoadWellpathFromFile(W, bad.string()));
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, CannotLoadText(bad.string()));
    EXPECT_EQ(log.Requests[0].Type, platform::mtError);
  }
  const fs::path other = Root / "other.xml";
  // Well-formed, but with a root that is neither of the two names read, so even its caption is
  // left alone.
  WriteAll(other, "<Wellbore><Caption>Y</Caption></Wellbore>");
  EXPECT_FALSE(LoadWellpathFromFile(W, other.string()));
  EXPECT_EQ(W.Caption, "Kept");
  EXPECT_EQ(W.SurveyPoints.Count(), 2);
}

// Two trajectories in the public WITSML 1.4.1 trajectory layout, indented;
// the first in feet and degrees, the second in metres and radians.
const char* const TwoTrajectories = R"(<?xml version="1.0" encoding="UTF-8"?>
<trajectorys xmlns="http://www.witsml.org/schemas/1series" version="1.4.1.1">
  <trajectory uidWell="W-1" uidWellbore="B-1" uid="T-1">
    <nameWell>Well 1</nameWell>
    <nameWellbore>Main bore</nameWellbore>
    <name>MWD run 1</name>
    <objectGrowing>false</objectGrowing>
    <mdMn uom="ft">3500</mdMn>
    <mdMx uom="ft">3600</mdMx>
    <aziRef>grid north</aziRef>
    <trajectoryStation uid="s1">
      <typeTrajStation>tie in point</typeTrajStation>
      <md uom="ft">3500</md>
      <tvd uom="ft">3400</tvd>
      <incl uom="dega">15</incl>
      <azi uom="dega">20</azi>
    </trajectoryStation>
    <trajectoryStation uid="s2">
      <typeTrajStation>MWD</typeTrajStation>
      <md uom="ft">3600</md>
      <incl uom="dega">25</incl>
      <azi uom="dega">45</azi>
    </trajectoryStation>
    <commonData><comments>two stations</comments></commonData>
    <trajectoryStation uid="s9"><md uom="ft">9999</md></trajectoryStation>
  </trajectory>
  <trajectory uidWell="W-1" uidWellbore="B-2" uid="T-2">
    <nameWellbore>Side bore</nameWellbore>
    <trajectoryStation uid="t1"><md uom="m">0</md><incl uom="rad">0</incl><azi uom="rad">0</azi></trajectoryStation>
    <trajectoryStation uid="t2"><md uom="usft">1000</md><incl uom="rad">0.5</incl><azi uom="rad">1</azi></trajectoryStation>
  </trajectory>
</trajectorys>
)";

TEST_F(WellpathFiles, AWITSMLTrajectoryInFeetIsReadInMetres) {
  const fs::path f = Root / "t.xml";
  WriteAll(f, TwoTrajectories);
  TWellpath W;
  // An old caption, to show that it is replaced and not added to.
  W.Caption = "Old";
  ASSERT_TRUE(LoadWellpathFromWITSMLFile(W, f.string(), 0));
  EXPECT_EQ(W.Caption, "Main bore - MWD run 1");
  // The station at 9999 ft stands after "commonData", outside the first run of stations, and is
  // not read.
  ASSERT_EQ(W.SurveyPoints.Count(), 2);  // up to the first other sibling
  // 3500 ft * 0.3048 = 1066.8 m.
  EXPECT_NEAR(W.SurveyPoints.GetMD(0), 1066.8, 1e-9);
  EXPECT_NEAR(W.SurveyPoints.GetMD(1), 1097.28, 1e-9);
  // Degrees have the factor 1, so the angles can be compared for equality.
  EXPECT_EQ(W.SurveyPoints.GetInc(1), 25);
  EXPECT_EQ(W.SurveyPoints.GetAzi(1), 45);
  // The published minimum-curvature example: TVD 94.012343 ft.
  EXPECT_NEAR(W.SurveyPoints.GetTVD(1), 94.012343 * 0.3048, 1e-6);
  EXPECT_NEAR(W.SurveyPoints.GetNS(1), 27.218329 * 0.3048, 1e-6);
  EXPECT_NEAR(W.SurveyPoints.GetEW(1), 19.450774 * 0.3048, 1e-6);

  // The second trajectory mixes its units: metres and US survey feet for the depths, radians for
  // the angles. The unit is looked up for each value, not once for the trajectory.
  TWellpath S;
  S.Caption = "Old";
  ASSERT_TRUE(LoadWellpathFromWITSMLFile(S, f.string(), 1));
  EXPECT_EQ(S.Caption, "Side bore");  // no name: the wellbore's alone
  ASSERT_EQ(S.SurveyPoints.Count(), 2);
  // About 304.8006 m. With the ordinary foot it would be 304.8, which this tolerance tells apart.
  EXPECT_NEAR(S.SurveyPoints.GetMD(1), 1000 * 1200.0 / 3937.0, 1e-9);
  // 0.5 rad is about 28.65 degrees, and 1 rad in the next line about 57.30.
  EXPECT_NEAR(S.SurveyPoints.GetInc(1), 0.5 * 180 / Pi, 1e-9);
  EXPECT_NEAR(S.SurveyPoints.GetAzi(1), 180 / Pi, 1e-9);

  TWellpath N;
  // The file has trajectories 0 and 1, so 2 is the first index past the end.
  EXPECT_FALSE(LoadWellpathFromWITSMLFile(N, f.string(), 2));
  EXPECT_EQ(N.SurveyPoints.Count(), 0);
}

TEST_F(WellpathFiles, AWITSMLUnitNotKnownRefusesTheFile) {
  const fs::path f = Root / "u.xml";
  std::string Text = TwoTrajectories;
  // Replaces exactly the 17 characters searched for, with text of the same length. "mdMx" also
  // holds 3600 but does not match, because of the blank after "md". The first station stays valid,
  // so the refusal comes when one station has already been converted.
  Text.replace(Text.find("<md uom=\"ft\">3600"), 17, "<md uom=\"yd\">3600");
  WriteAll(f, Text);
  TWellpath W;
  W.SurveyPoints.NewPoint(0, 0, 0);
  W.Caption = "Kept";
  TMessageLog log;
  EXPECT_FALSE(LoadWellpathFromWITSMLFile(W, f.string(), 0));
  ASSERT_EQ(log.Requests.size(), 1u);
  // The message must quote the unit that was not known.
  EXPECT_NE(log.Requests[0].Text.find("\"yd\""), std::string::npos);
  // The file and the line of the value (the second station's md, line 20).
  EXPECT_NE(log.Requests[0].Text.find(f.string() + ", line 20:"), std::string::npos) << log.Requests[0].Text;
  EXPECT_EQ(W.Caption, "Kept");
  // Still the one station from before: the valid first station of the file was not let in.
  EXPECT_EQ(W.SurveyPoints.Count(), 1);
}

}  // namespace
}  // namespace zq::modules::drillstring
