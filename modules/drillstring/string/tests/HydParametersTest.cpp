// The hydraulic data of a part: orifice and pressure-loss descriptions,
// their time tables, user units and the "HydParameters" element.

#include "modules/drillstring/string/HydParameters.h"

#include <gtest/gtest.h>

#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The helpers pass the hydraulic data through XML text in both directions, so the tests can check
// what is written, what is read and whether the two agree.
class Hyd : public TStringTest {
 protected:
  // Lists the child elements in document order as name=text, so one comparison covers names, order
  // and values. Nodes of other types are skipped, and an element with more than one child is
  // shortened to "...".
  static std::vector<std::string> Children(TXMLNode n) {
    std::vector<std::string> r;
    for (TXMLNode c = n.FirstChild(); c; c = c.NextSibling())
      if (c.NodeType() == ntElement) r.push_back(c.NodeName() + "=" + (c.ChildCount() > 1 ? "..." : c.TextContent()));
    return r;
  }
  // Takes the data by a non-const reference because writing can change it: AddToXML drops a table
  // of zeros from the object itself.
  static std::string Bytes(TDSPartHydParameters& h) {
    return WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { h.AddToXML(d, r); });
  }
  // A failed assertion here leaves just this helper, not the calling test, which then goes on with
  // unloaded data.
  static void Load(TDSPartHydParameters& h, const std::string& Xml) {
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(Xml));
    TXMLNode root = doc.DocumentElement();
    // A written part file: its hydraulic element.
    if (root.NodeName() == "Part") root = root.SelectNode("HydParameters");
    h.LoadFromXMLNode(root);
  }
};

TEST_F(Hyd, ANewPartWritesItsDefaults) {
  TDSPart p;
  TXMLDocument doc;
  // The defaults are checked after passing through text, so this also pins how false, 0 and an
  // empty list are written.
  ASSERT_TRUE(doc.LoadFromText(Bytes(p.HydParameters)));
  TXMLNode h = doc.DocumentElement().SelectNode("HydParameters");
  ASSERT_TRUE(h);
  // Vectors compare in order, so moving a field in the writer breaks this check even if no value
  // changes.
  EXPECT_EQ(Children(h.SelectNode("OrificeData")),
            (std::vector<std::string>{"Enabled=false", "DescriptionMode=TFA", "TFA=0", "NozzleIDs=",
                                      "DischargeCoeff=100"}));
  EXPECT_EQ(Children(h.SelectNode("PressureLossModel")),
            (std::vector<std::string>{"Enabled=false", "DescriptionMode=LossFactor", "FactorVsTimeData=",
                                      "PressureVsTimeData="}));
}

TEST_F(Hyd, NozzlesAreOneTextOfWidenedValues) {
  TDSPart p;
  p.HydParameters.OrificeData.NozzleIDs = {0.01f, 0.012f, 0.015f};
  const std::string bytes = Bytes(p.HydParameters);
  EXPECT_NE(bytes.find("<NozzleIDs>0.00999999977648258, 0.0120000001043081, 0.0149999996647239</NozzleIDs>"),
            std::string::npos)
      << bytes;
  TDSPart r;
  Load(r.HydParameters, bytes);
  EXPECT_EQ(r.HydParameters.OrificeData.NozzleIDs, (std::vector<float>{0.01f, 0.012f, 0.015f}));
  EXPECT_TRUE(r.HydParameters.EqualTo(p.HydParameters));
}

// The cases cover a missing element, an unknown word, both separators and text that is no number.
// "Efficiency" also supplies the discharge coefficient and wins over DischargeCoeff when both are
// there: 0.9, not 100.
TEST_F(Hyd, OrificeTexts) {
  const struct {
    const char* Xml;
    TOrificeDescriptionMode Mode;
    size_t Nozzles;
    float Coeff;
  } cases[] = {
      {"<OrificeData><Efficiency>0.9</Efficiency><DischargeCoeff>100</DischargeCoeff></OrificeData>", odmTFA, 2, 0.9f},
      {"<OrificeData><DescriptionMode>NOZZLES</DescriptionMode></OrificeData>", odmNozzles, 2, 100},
      {"<OrificeData><DescriptionMode>Nozzle</DescriptionMode></OrificeData>", odmTFA, 2, 100},
      {"<OrificeData><NozzleIDs>0.01; 0.02; 0.03</NozzleIDs></OrificeData>", odmTFA, 3, 100},
      {"<OrificeData><NozzleIDs>12 mm, 14 mm</NozzleIDs></OrificeData>", odmTFA, 0, 100},
      {"<OrificeData><NozzleIDs></NozzleIDs></OrificeData>", odmTFA, 0, 100},
  };
  for (auto c : cases) {
    TDSPartHydParameters h(nullptr);
    // Two nozzles before loading make the outcomes distinct: 2 means the list was left alone
    // because its element is absent, 0 means the element was read and emptied the list, as "12 mm,
    // 14 mm" does.
    h.OrificeData.NozzleIDs = {0.01f, 0.02f};
    Load(h, std::string("<HydParameters>") + c.Xml + "</HydParameters>");
    EXPECT_EQ(h.OrificeData.DescriptionMode, c.Mode) << c.Xml;
    EXPECT_EQ(h.OrificeData.NozzleIDs.size(), c.Nozzles) << c.Xml;
    EXPECT_FLOAT_EQ(h.OrificeData.DischargeCoeff, c.Coeff) << c.Xml;
  }
}

// The word is matched without regard to case, and a word that is not known, such as "Factor",
// selects the loss pressure.
TEST_F(Hyd, PressureLossModeWords) {
  const struct {
    const char* Word;
    TPressureLossDescriptionMode Mode;
  } cases[] = {{"LOSSFACTOR", pldLossFactor}, {"Factor", pldLossPressure}, {"LossPressure", pldLossPressure}};
  for (auto c : cases) {
    TDSPartHydParameters h(nullptr);
    // Set to the other mode first, so the result for "Factor" proves that an unknown word changes
    // the mode instead of leaving it as it was.
    h.PressureLossData.DescriptionMode = pldLossFactor;
    Load(h, std::string("<HydParameters><PressureLossModel><DescriptionMode>") + c.Word +
                "</DescriptionMode></PressureLossModel></HydParameters>");
    EXPECT_EQ(h.PressureLossData.DescriptionMode, c.Mode) << c.Word;
  }
}

// Reading takes the unbroken run of TimePoint elements and stops at the first other name. Points
// behind it are ignored, and the name is matched with case, so "timepoint" ends the run as well.
TEST_F(Hyd, TablesReadTheirPointsUpToAnotherName) {
  // Point i has time i and value 2 * i, so the last point read tells how far reading got: after 45
  // points it is 45 and 90.
  auto points = [](int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += "<TimePoint><Time>" + std::to_string(i) + "</Time><Value>" + std::to_string(2 * i) + "</Value></TimePoint>";
    return s;
  };
  // The lone point at 0 with value 0 gives a count of 0, because a table of nothing but zeros is
  // treated as empty.
  const struct {
    std::string Body;
    int Count;
  } cases[] = {
      {points(45), 45},
      {points(2) + "<Comment/>" + points(1), 2},
      {points(2) + "<timepoint><Time>9</Time><Value>9</Value></timepoint>" + points(1), 2},
      {"<TimePoint><Time>0</Time><Value>0</Value></TimePoint>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    TTimeParArray t("FactorVsTimeData", "Loss Factor");
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText("<FactorVsTimeData>" + c.Body + "</FactorVsTimeData>"));
    t.LoadFromXMLNode(doc.DocumentElement());
    ASSERT_EQ(t.Count(), c.Count) << c.Body;
    // With no points the index Count - 1 would wrap round to a huge size_t, so the last point is
    // looked at just for longer tables.
    if (c.Count > 1) {
      EXPECT_EQ(t.TimeArr[size_t(c.Count - 1)], float(c.Count));
      EXPECT_EQ(t.ValueArr[size_t(c.Count - 1)], float(2 * c.Count));
    }
  }
}

TEST_F(Hyd, ATableOfZerosIsWrittenEmpty) {
  TDSPart p;
  TTimeParArray& t = p.HydParameters.PressureLossData.TimeLossPressure;
  // The new point has time 0 and value 0, which makes the table one of zeros.
  t.SetCount(1);
  const std::string bytes = Bytes(p.HydParameters);
  // Writing has cleared the table in the part itself, not just left the points out of the text.
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(bytes.find("TimePoint"), std::string::npos) << bytes;
  t.SetCount(3);
  t.ClearZeroPoints();
  EXPECT_EQ(t.Count(), 0);
  t.SetCount(2);
  t.ValueArr[1] = 5;
  // One value other than 0 keeps the whole table, including the zero point at index 0, which may
  // be a real start of the curve.
  t.ClearZeroPoints();
  EXPECT_EQ(t.Count(), 2);
  // Removing the first point moves the second down in the value array, so the 5 is now at index 0.
  t.Delete(0);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.ValueArr[0], 5);
}

TEST_F(Hyd, LossPressureInTheUsersUnit) {
  TDSPartHydParameters h(nullptr);
  TTimeParArray& t = h.PressureLossData.TimeLossPressure;
  t.SetCount(1);
  // One pound per square inch in pascals. Shown in unit system 2 it is 1, in system 1 it is
  // divided by 1000 to 6.89; the time stays 2.5 in both.
  t.ValueArr[0] = 6894.75729316836f;
  t.TimeArr[0] = 2.5f;
  const struct {
    int System;
    float Value;
  } cases[] = {{2, 1.0f}, {1, 6.89475729316836f}};
  for (auto c : cases) {
    // The unit system is read from the shared options at the moment of the call, so a change takes
    // effect at once and stored values stay as they are.
    ModuleOptions->UnitSystem = c.System;
    EXPECT_FLOAT_EQ(t.GetUserValue(0), c.Value) << c.System;
    EXPECT_FLOAT_EQ(t.GetUserTime(0), 2.5f);
  }
  ModuleOptions->UnitSystem = 2;
  // Setting goes the other way: 3 in the user's unit is stored as 3 * 6894.757 = 20684.27 Pa.
  t.SetUserValue(0, 3);
  EXPECT_FLOAT_EQ(t.ValueArr[0], float(3 * 6894.75729316836));
  ModuleOptions->UnitSystem = 1;
  h.OrificeData.NozzleIDs = {0.0127f};
  // Nozzles are stored in metres and shown in millimetres in system 1: 0.0127 gives 12.7, and
  // setting 10 stores 0.01.
  EXPECT_FLOAT_EQ(h.OrificeData.GetNozzleID_UserValue(0), 12.7f);
  h.OrificeData.SetNozzleID_UserValue(0, 10);
  EXPECT_FLOAT_EQ(h.OrificeData.NozzleIDs[0], 0.01f);
  // The data was made without an owning part, so the part's dimensions read as 0.
  EXPECT_EQ(h.PartOD(), 0);
  EXPECT_EQ(h.PartID(), 0);
  EXPECT_EQ(h.PartLength(), 0);
}

TEST_F(Hyd, CopiesAreEqualAndRoundTrip) {
  TDSPart p;
  TDSPartHydParameters& h = p.HydParameters;
  h.OrificeData.Enabled = true;
  h.OrificeData.DescriptionMode = odmNozzles;
  h.OrificeData.TFA = 0.4f;
  h.OrificeData.NozzleIDs = {0.011f, 0.011f};
  h.OrificeData.DischargeCoeff = 0.95f;
  h.PressureLossData.Enabled = true;
  h.PressureLossData.DescriptionMode = pldLossPressure;
  // The count is set first, and the arrays assigned after it have the same length, so the count
  // and both arrays agree.
  h.PressureLossData.TimeLossPressure.SetCount(2);
  h.PressureLossData.TimeLossPressure.TimeArr = {0, 10};
  h.PressureLossData.TimeLossPressure.ValueArr = {1e5f, 2.5e5f};
  h.PressureLossData.TimeLossFactor.SetCount(1);
  h.PressureLossData.TimeLossFactor.TimeArr = {1};
  h.PressureLossData.TimeLossFactor.ValueArr = {0.3f};
  TDSPart c;
  c.HydParameters.Assign(h);
  EXPECT_TRUE(c.HydParameters.EqualTo(h));
  // Equality allows for small rounding differences: a relative change of 5e-5 still counts as
  // equal, while 0.96 against 0.95, about one percent, does not.
  c.HydParameters.OrificeData.DischargeCoeff = 0.95f * (1 + 5e-5f);
  EXPECT_TRUE(c.HydParameters.EqualTo(h));
  c.HydParameters.OrificeData.DischargeCoeff = 0.96f;
  EXPECT_FALSE(c.HydParameters.EqualTo(h));
  c.HydParameters.Assign(h);
  // The tables take part in the comparison point by point, so one changed value is enough.
  c.HydParameters.PressureLossData.TimeLossFactor.ValueArr[0] = 0.31f;
  EXPECT_FALSE(c.HydParameters.EqualTo(h));
  const std::string first = Bytes(h);
  // A single value is written as its shortest text, 0.4, not in the widened form used for the
  // nozzle list.
  EXPECT_NE(first.find("<TFA>0.4</TFA>"), std::string::npos) << first;
  TDSPart r;
  Load(r.HydParameters, first);
  EXPECT_TRUE(r.HydParameters.EqualTo(h));
  // Writing what was read gives the same bytes, so loading and saving does not alter a stored
  // part.
  EXPECT_EQ(Bytes(r.HydParameters), first);
  TDSPart q;
  q.Assign(p, false);
  EXPECT_TRUE(q.EqualTo(p));
}

}  // namespace
}  // namespace zq::modules::drillstring
