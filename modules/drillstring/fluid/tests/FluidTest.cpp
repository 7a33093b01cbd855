/*
 * Exercises the fluid with its density and rheology data: defaults, formulas, XML reading and
 * writing, equality, copying, numbered parameters, editors and the database. A fluid owns both
 * data objects, and each points back to it, because choosing the Newtonian model takes the
 * coefficient k from the fluid's viscosity. That makes order matter in many tests: coefficients
 * are set first and the model type last, since setting the type overwrites the coefficients the
 * model fixes. The localised strings, the editor hooks and the fluid database are global, so the
 * strings are loaded before any test runs, and hooks and database are released by the tests that
 * install them.
 */
#include "modules/drillstring/fluid/Fluid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {
namespace {

using testing::ReadAll;
using testing::TMessageLog;
using testing::TScratchTest;
using testing::WriteAll;
namespace fs = std::filesystem;

// The fluid's default texts and messages are texts of the shipped string
// file.
class TShippedStrings : public ::testing::Environment {
 public:
  // GoogleTest calls this once before the first test and owns the registered object. Without the
  // string file the default caption and the message texts compared below would not be there.
  void SetUp() override { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
};
::testing::Environment* const kShippedStrings = ::testing::AddGlobalTestEnvironment(new TShippedStrings);

// The fluid element of a fluid, as the database writes it.
std::string FluidBytes(const TFluid& aFluid) {
  // Every fluid is written under the same root name, so the bytes of two fluids can be compared
  // directly.
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Items");
  doc.SetDocumentElement(root);
  aFluid.AddToXML(doc, root);
  return XMLFileBytes(root);
}

// A fluid read from the text of one "fluid" element.
void ReadFluid(TFluid& aFluid, const std::string& aElement) {
  TXMLDocument doc;
  // A failed ASSERT returns only from this helper, so after a parse error the calling test is
  // marked failed but still runs on with an unchanged fluid.
  ASSERT_TRUE(doc.LoadFromText(aElement)) << doc.LastError();
  aFluid.LoadFromXMLByDOM(doc.DocumentElement());
}

TEST(FluidTest, NewFluidHasTheDefaults) {
  TFluid f;
  EXPECT_EQ(f.Caption(), "New Fluid");
  EXPECT_EQ(f.Comment, "Default Fluid = Mud");
  EXPECT_EQ(f.Density, 1400);
  EXPECT_EQ(f.DynViscousity, 0.07);
  EXPECT_EQ(f.Color, 128u);
  EXPECT_EQ(f.HeatTransferCoefficient, 0);
  EXPECT_EQ(f.DensityPVTData->InputType, ditQuadratic);
  // The fluid starts with no density points, although density data created by itself holds three,
  // as the next test shows.
  EXPECT_EQ(f.DensityPVTData->Points.Count(), 0);
  EXPECT_EQ(f.DensityPVTData->PMax, 207e6);
  EXPECT_EQ(f.DensityPVTData->TMin, 3);
  EXPECT_EQ(f.DensityPVTData->TMax, 260);
  const TRheologyModelData& r = *f.RheologyModelData;
  EXPECT_EQ(r.RheologyModelType(), rmtHerschelBulkley);
  EXPECT_EQ(r.InputType, ritCoefficients);
  EXPECT_EQ(r.Rh_k, 0.00088909);
  EXPECT_EQ(r.Rh_n, 1);
  EXPECT_EQ(r.Pref, 120000);
  EXPECT_EQ(r.Tref, 30);
  ASSERT_EQ(r.Points.Count(), 5);
  // 3, 6, 100, 200 and 300 rpm in rad/s.
  const double rpm[] = {3, 6, 100, 200, 300};
  // For example, 300 rpm is 300 · π / 30 = 31.4159265 rad/s. The field is named RPM but holds
  // radians per second.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.Points[i]->RPM, rpm[i] * M_PI / 30, 1e-7) << i;
  EXPECT_EQ(r.Points[4]->DynViscousity, 0.03);
  // These back links let the data reach the viscosity of the fluid that owns them.
  EXPECT_EQ(f.DensityPVTData->Fluid, &f);
  EXPECT_EQ(f.RheologyModelData->Fluid, &f);
}

TEST(FluidTest, FreshDensityDataHoldsThreePoints) {
  TDensityPVTData d;
  ASSERT_EQ(d.Points.Count(), 3);
  const double expected[3][3] = {{10, 2, 1}, {20, 4, 2}, {30, 6, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.Points[i]->Temperature, expected[i][0]);
    EXPECT_EQ(d.Points[i]->Pressure, expected[i][1]);
    EXPECT_EQ(d.Points[i]->Density, expected[i][2]);
    // Each point must know the list that holds it, not merely carry the right numbers.
    EXPECT_EQ(d.Points[i]->Owner(), &d.Points);
  }
  EXPECT_EQ(d.D_A1, 0);
  EXPECT_EQ(d.PMax, 0);
}

// Density(P, T) = (A1 + A2·T) + (B1 + B2·T)·P + (C1 + C2·T)·P² with the
// default coefficients.
TEST(FluidTest, DefaultDensityLawFollowsTheQuadratic) {
  TFluid f;
  const TDensityPVTData& d = *f.DensityPVTData;
  EXPECT_DOUBLE_EQ(d.Density(0, 0), 1617.65676877811);
  // The coefficients are repeated here so that the expected density is computed independently of
  // the class. At zero pressure and 100 degrees the pressure terms vanish and leave 1617.6568 −
  // 37.3459 = 1580.3109.
  const double A1 = 1617.65676877811, B1 = 1.07751994417683e-06, C1 = -1.34603360328101e-15;
  const double A2 = -0.373459031804328, B2 = 1.1972443824187e-09, C2 = -2.26859596058597e-18;
  struct Case {
    double P, T;
  } cases[] = {{0, 0}, {0, 100}, {1e7, 20}, {1e8, 150}, {207e6, 260}, {5e7, 3}};
  for (auto c : cases) {
    const double expected = (A1 + A2 * c.T) + (B1 + B2 * c.T) * c.P + (C1 + C2 * c.T) * c.P * c.P;
    // The tolerance is relative, because the two sides may add the terms in a different order and
    // round differently.
    EXPECT_NEAR(d.Density(c.P, c.T), expected, 1e-9 * expected) << c.P << " " << c.T;
  }
  EXPECT_LT(d.D_A2, 0);
  EXPECT_LT(d.Density(0, 100), d.Density(0, 0));
  EXPECT_NEAR(d.Density(0, 100), A1 + 100 * A2, 1e-9);
  // Denser under pressure at room temperature.
  EXPECT_GT(d.Density(1e8, 20), d.Density(0, 20));
}

// The rheology models' names are texts of the string file, in the order of
// the model types.
TEST(FluidTest, RheologyModelNamesAreTextsOfTheStringFile) {
  EXPECT_EQ(RheologyModelCaption(rmtNewtonian), "Newtonian");
  EXPECT_EQ(RheologyModelCaption(rmtPowerLaw), "Power Law");
  EXPECT_EQ(RheologyModelCaption(rmtBinghamPlastic), "Bingham Plastic");
  EXPECT_EQ(RheologyModelCaption(rmtHerschelBulkley), "Herschel-Bulkley");
  // A value past the last model type gives an empty text instead of an error.
  EXPECT_EQ(RheologyModelCaption(TRheologyModelType(4)), "");
}

TEST(FluidTest, CheckBoundariesShowsItsMessagesInOrderAndCorrectsNothing) {
  struct Case {
    double PMin, PMax, TMin, TMax;
    std::vector<std::string> Messages;
  } cases[] = {
      {0, 1e8, 3, 260, {}},
      {1e8, 1e8, 3, 260, {TDensityPVTData::PressureBoundsMessage()}},
      {0, 1e8, 300, 260, {TDensityPVTData::TemperatureBoundsMessage()}},
      {2e8, 1e8, 50, 50, {TDensityPVTData::PressureBoundsMessage(), TDensityPVTData::TemperatureBoundsMessage()}},
  };
  // Equal limits count as an error just like reversed ones: the second row has 1e8 for both
  // pressures. When both pairs are wrong, as in the last row, the pressure message comes first and
  // the temperature message still follows.
  for (auto& c : cases) {
    TMessageLog log;
    TDensityPVTData d;
    d.PMin = c.PMin;
    d.PMax = c.PMax;
    d.TMin = c.TMin;
    d.TMax = c.TMax;
    // The result is true exactly when no message was shown.
    EXPECT_EQ(d.CheckBoundaries(), c.Messages.empty());
    EXPECT_EQ(log.Texts(), c.Messages);
    // The wrong limits must still be there after the check, so a caller has to act on the result.
    EXPECT_EQ(d.PMin, c.PMin);
    EXPECT_EQ(d.PMax, c.PMax);
    EXPECT_EQ(d.TMin, c.TMin);
    EXPECT_EQ(d.TMax, c.TMax);
  }
  EXPECT_EQ(TDensityPVTData::PressureBoundsMessage(), "Error! PMin value limit is equal or greater than PMax limit value.");
  EXPECT_EQ(TDensityPVTData::TemperatureBoundsMessage(),
            "Error! TMin value limit is equal or greater than TMax limit value.");
}

TEST(FluidTest, ModelTypeForcesItsCoefficients) {
  TFluid f;
  f.DynViscousity = 0.045;
  TRheologyModelData& r = *f.RheologyModelData;
  struct Case {
    TRheologyModelType Type;
    double Ty, K, N;
  } cases[] = {
      {rmtNewtonian, 0, 0.045, 1},
      {rmtPowerLaw, 0, 0.3, 0.7},
      {rmtBinghamPlastic, 5, 0.3, 1},
      {rmtHerschelBulkley, 5, 0.3, 0.7},
  };
  for (auto c : cases) {
    // Reset on every pass, because the previous call has overwritten some of them. Starting from
    // 5, 0.3 and 0.7, the Newtonian model gives 0, 0.045 and 1, while Herschel-Bulkley keeps all
    // three.
    r.Rh_ty = 5;
    r.Rh_k = 0.3;
    r.Rh_n = 0.7;
    r.SetRheologyModelType(c.Type);
    EXPECT_EQ(r.RheologyModelType(), c.Type);
    EXPECT_EQ(r.Rh_ty, c.Ty) << int(c.Type);
    EXPECT_EQ(r.Rh_k, c.K) << int(c.Type);
    EXPECT_EQ(r.Rh_n, c.N) << int(c.Type);
  }
  // Without a fluid the Newtonian k stays.
  TRheologyModelData alone;
  alone.Rh_k = 0.3;
  alone.SetRheologyModelType(rmtNewtonian);
  EXPECT_EQ(alone.Rh_k, 0.3);
  // A later change of the viscosity does not reach k by itself.
  r.SetRheologyModelType(rmtNewtonian);
  f.DynViscousity = 0.5;
  EXPECT_EQ(r.Rh_k, 0.045);
}

// τ = τy + k·γ̇ⁿ and its special cases: Bingham τy + μp·γ̇, power law K·γ̇ⁿ.
TEST(FluidTest, ShearStressFollowsTheModels) {
  struct Case {
    TRheologyModelType Type;
    double Ty, K, N, Rate, Tau;
  } cases[] = {
      {rmtBinghamPlastic, 7.182039, 0.02, 1, 1022.0, 7.182039 + 0.02 * 1022.0},
      {rmtBinghamPlastic, 10, 0.02, 1, 5.109, 10 + 0.02 * 5.109},
      {rmtPowerLaw, 0, 0.8, 0.6, 100, 0.8 * std::pow(100.0, 0.6)},
      {rmtPowerLaw, 0, 0.8, 0.6, 0, 0},
      {rmtHerschelBulkley, 4, 0.5, 0.75, 511, 4 + 0.5 * std::pow(511.0, 0.75)},
      {rmtNewtonian, 0, 0.001, 1, 1000, 1.0},
  };
  for (auto c : cases) {
    TRheologyModelData r;
    r.Rh_ty = c.Ty;
    r.Rh_k = c.K;
    r.Rh_n = c.N;
    // The type goes last, after the coefficients it may overwrite. This data has no fluid, so the
    // Newtonian row keeps its k of 0.001, and a rate of 1000 gives a stress of 1.
    r.SetRheologyModelType(c.Type);
    // The tolerance is relative but never based on less than 1, as the row with shear rate 0
    // expects a stress of 0 and would otherwise allow no error at all.
    EXPECT_NEAR(r.ShearStress(c.Rate), c.Tau, 1e-12 * std::max(1.0, c.Tau)) << int(c.Type) << " " << c.Rate;
  }
}

// 600/300 rpm readings 55/35: μp = 20 cP, yield point 15 lbf/100 ft²,
// n = 3.32·log10(55/35), K = 35/511ⁿ lbf·sⁿ/100 ft². One lbf/100 ft² is
// 4.4482216152605 N / (100 · 0.3048² m²).
TEST(FluidTest, ViscometerReadingsGiveTheFieldRules) {
  // The factor is about 0.478803 Pa, so the yield point of 15 becomes about 7.18204 Pa.
  const double lbfPer100ft2 = 4.4482216152605 / (100 * 0.3048 * 0.3048);
  TFluid f;
  TRheologyModelData& r = *f.RheologyModelData;
  // The call sets the model type along with the coefficients: r was Herschel-Bulkley before it.
  // The plastic viscosity is 55 − 35 = 20 cP, stored as 0.020 Pa·s, and the yield point is 35 − 20
  // = 15.
  ASSERT_TRUE(SetBinghamFromFannReadings(r, 55, 35));
  EXPECT_EQ(r.RheologyModelType(), rmtBinghamPlastic);
  EXPECT_NEAR(r.Rh_k, 0.020, 1e-15);
  EXPECT_NEAR(r.Rh_ty, 15 * lbfPer100ft2, 1e-6 * 15 * lbfPer100ft2);
  EXPECT_EQ(r.Rh_n, 1);

  ASSERT_TRUE(SetPowerLawFromFannReadings(r, 55, 35));
  // With these readings n is about 0.652, 511 to that power is about 58.2, and K comes to about
  // 0.288 Pa·sⁿ.
  const double n = 3.32 * std::log10(55.0 / 35.0);
  EXPECT_NEAR(r.Rh_n, n, 1e-14);
  EXPECT_NEAR(r.Rh_k, 35 / std::pow(511.0, n) * lbfPer100ft2, 1e-6 * r.Rh_k);
  EXPECT_EQ(r.Rh_ty, 0);
  EXPECT_EQ(r.RheologyModelType(), rmtPowerLaw);
  // A Newtonian fluid reads twice as much at 600 rpm: n = 3.32·log10 2.
  ASSERT_TRUE(SetPowerLawFromFannReadings(r, 40, 20));
  // The factor 3.32 is a rounded 1/log10 2, so n comes out as about 0.9994 and not exactly 1. The
  // test expects the rule as rounded.
  EXPECT_NEAR(r.Rh_n, 3.32 * std::log10(2.0), 1e-14);

  // Readings that make no model change nothing.
  const double k = r.Rh_k;
  // The pairs are a 600 rpm reading below the 300 rpm one, a zero 300 rpm reading, two negative
  // readings in rising order, and a NaN. Both functions must refuse each pair before they touch
  // the model.
  for (auto bad : {std::pair{30.0, 35.0}, std::pair{10.0, 0.0}, std::pair{-1.0, -2.0}, std::pair{double(NAN), 3.0}}) {
    EXPECT_FALSE(SetBinghamFromFannReadings(r, bad.first, bad.second));
    EXPECT_FALSE(SetPowerLawFromFannReadings(r, bad.first, bad.second));
  }
  // The values still come from the last good pair, 40 and 20.
  EXPECT_EQ(r.Rh_k, k);
  EXPECT_EQ(r.RheologyModelType(), rmtPowerLaw);
}

// Every field, point and model changed from the defaults.
void ChangeEverything(TFluid& f) {
  // The ampersand here and the angle brackets in the comment below have to be escaped in XML, so
  // the round trip also covers escaping.
  f.SetCaption("Oil & brine");
  f.Comment = "Synthetic <test> mud";
  f.Default = true;
  f.Color = 0x123456;
  f.Density = 1234.5678;
  f.DynViscousity = 0.0321;
  f.HeatTransferCoefficient = 1.25;
  TDensityPVTData& d = *f.DensityPVTData;
  d.InputType = ditList;
  d.D_A1 = 1500.25;
  d.D_A2 = -0.5;
  d.D_B1 = 2e-6;
  d.D_B2 = 3e-9;
  d.D_C1 = -4e-15;
  d.D_C2 = -5e-18;
  d.PMin = 1e5;
  d.PMax = 1.5e8;
  d.TMin = 5;
  d.TMax = 200;
  // The list of a new fluid is empty, so these become its two points with no need to clear it.
  d.Points.NewPoint(25, 1e6, 1201.5);
  d.Points.NewPoint(80, 5e7, 1190.125);
  TRheologyModelData& r = *f.RheologyModelData;
  r.InputType = ritList;
  r.Rh_ty = 3.5;
  r.Rh_k = 0.25;
  r.Rh_n = 0.65;
  // Herschel-Bulkley leaves all three coefficients free. Another model would force at least one of
  // them back to a fixed value and hide whether it was stored.
  r.SetRheologyModelType(rmtHerschelBulkley);
  r.Pref = 2e5;
  r.Tref = 45;
  r.RegularizationVelocity = 0.004;
  r.DerivativeStep = 0.02;
  r.LowReCutoff = 0.75;
  // A new fluid has five rheology points, which must go before the three below are added.
  r.Points.Clear();
  r.Points.NewPoint(62.8318530717959, 0.0275);
  r.Points.NewPoint(31.4159265358979, 0.035);
  r.Points.NewPoint(1.5, 0.2);
}

TEST(FluidTest, WrittenFluidReadsBackEqualAndWritesTheSameBytes) {
  TFluid a;
  ChangeEverything(a);
  const std::string first = FluidBytes(a);
  TFluid b;
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText(first));
  TXMLNode element = doc.DocumentElement().SelectNode("fluid");
  ASSERT_TRUE(element);
  b.LoadFromXMLByDOM(element);
  // Compared both ways, so a comparison that depends on which fluid asks would show.
  EXPECT_TRUE(b.EqualTo(a));
  EXPECT_TRUE(a.EqualTo(b));
  EXPECT_EQ(b.HeatTransferCoefficient, 1.25);
  EXPECT_EQ(b.RheologyModelData->Points.Count(), 3);
  // Equal bytes go further than EqualTo: they also cover the format of the numbers and the order
  // of elements and points.
  EXPECT_EQ(FluidBytes(b), first);
  // The written order of the law's children.
  const size_t pmin = first.find("<Pmin>"), a1 = first.find("<D_A1>"), a2 = first.find("<D_A2>"),
               b1 = first.find("<D_B1>"), c2 = first.find("<D_C2>"), list = first.find("<DensityPVTPointList>");
  EXPECT_TRUE(pmin < a1 && a1 < a2 && a2 < b1 && b1 < c2 && c2 < list);
  EXPECT_NE(first.find("<Caption>Oil &#38; brine</Caption>"), std::string::npos);
  EXPECT_NE(first.find("<ModelType>HerschelBulkley</ModelType>"), std::string::npos);
  EXPECT_NE(first.find("<InputType>List</InputType>"), std::string::npos);
  // The colour 0x123456 is written in decimal, which is 1193046.
  EXPECT_NE(first.find("<Color>1193046</Color>"), std::string::npos);
}

// The fluid's viscosity is read before the rheology data, whatever the
// order of the elements in the file.
TEST(FluidTest, NewtonianModelReadTakesTheViscosityReadBeforeIt) {
  TFluid f;
  ReadFluid(f,
            "<fluid><RheologyModelData><Rh_ty>3</Rh_ty><Rh_k>5</Rh_k><ModelType>newtonian</ModelType>"
            "</RheologyModelData><DynViscousity>0.5</DynViscousity></fluid>");
  EXPECT_EQ(f.DynViscousity, 0.5);
  EXPECT_EQ(f.RheologyModelData->RheologyModelType(), rmtNewtonian);
  // The file gives 5 for k, but the Newtonian type is applied after the coefficients and replaces
  // it with the viscosity 0.5. It is neither the file's k nor the default viscosity 0.07, which
  // shows that the viscosity was read first.
  EXPECT_EQ(f.RheologyModelData->Rh_k, 0.5);
  EXPECT_EQ(f.RheologyModelData->Rh_ty, 0);
  EXPECT_EQ(f.RheologyModelData->Rh_n, 1);
  // An existing data element without its point list empties the list.
  EXPECT_EQ(f.RheologyModelData->Points.Count(), 0);

  // The power law keeps k and n as read and forces only the yield stress, here from 3 to 0. The
  // model name is matched without regard to case.
  TFluid p;
  ReadFluid(p,
            "<fluid><RheologyModelData><Rh_ty>3</Rh_ty><Rh_k>5</Rh_k><Rh_n>0.4</Rh_n><ModelType>POWERLAW</ModelType>"
            "</RheologyModelData></fluid>");
  EXPECT_EQ(p.RheologyModelData->RheologyModelType(), rmtPowerLaw);
  EXPECT_EQ(p.RheologyModelData->Rh_k, 5);
  EXPECT_EQ(p.RheologyModelData->Rh_n, 0.4);
  EXPECT_EQ(p.RheologyModelData->Rh_ty, 0);
}

TEST(FluidTest, BadTextsInTheElementKeepOrSelectAsStated) {
  struct Case {
    const char* Element;
    TDensityInputType Density;
    TRheologyInputType Rheology;
    TRheologyModelType Model;
  } cases[] = {
      {"<fluid><DensityPVTData><InputType>LIST</InputType></DensityPVTData>"
       "<RheologyModelData><InputType>list</InputType><ModelType>BinghamPlastic</ModelType></RheologyModelData></fluid>",
       ditList, ritList, rmtBinghamPlastic},
      {"<fluid><DensityPVTData><InputType>Cubic</InputType></DensityPVTData>"
       "<RheologyModelData><InputType>Table</InputType><ModelType>Casson</ModelType></RheologyModelData></fluid>",
       ditQuadratic, ritCoefficients, rmtNewtonian},
      // Element names are matched exactly.
      {"<fluid><densitypvtdata><InputType>List</InputType></densitypvtdata>"
       "<RheologyModelData><inputtype>List</inputtype></RheologyModelData></fluid>",
       ditQuadratic, ritCoefficients, rmtHerschelBulkley},
  };
  for (auto& c : cases) {
    // A new fluid for each row, so that a missing element shows the default. An unknown model name
    // selects Newtonian, but a missing one keeps Herschel-Bulkley. Unknown input types end at
    // quadratic and coefficients, which are also the defaults.
    TFluid f;
    ReadFluid(f, c.Element);
    EXPECT_EQ(f.DensityPVTData->InputType, c.Density) << c.Element;
    EXPECT_EQ(f.RheologyModelData->InputType, c.Rheology) << c.Element;
    EXPECT_EQ(f.RheologyModelData->RheologyModelType(), c.Model) << c.Element;
  }
}

TEST(FluidTest, MalformedRealsReadZeroAndMissingDataStays) {
  TFluid f;
  ReadFluid(f,
            "<fluid><Density>abc</Density><DynViscousity>NULL</DynViscousity>"
            "<HeatTransferCoefficient>-999.25</HeatTransferCoefficient></fluid>");
  // The defaults are 1400 and 0.07, so zero here means that the bad text was stored as zero and
  // not ignored.
  EXPECT_EQ(f.Density, 0);
  EXPECT_EQ(f.DynViscousity, 0);
  // The text -999.25 is a well-formed number but is read as zero too.
  EXPECT_EQ(f.HeatTransferCoefficient, 0);
  // Without data elements the data and their points stay.
  EXPECT_EQ(f.RheologyModelData->Points.Count(), 5);
  EXPECT_EQ(f.DensityPVTData->D_A1, 1617.65676877811);
  EXPECT_EQ(f.Caption(), "New Fluid");
}

TEST(FluidTest, PointListReadsEveryChildWhateverItsName) {
  TFluid f;
  ReadFluid(f,
            "<fluid><DensityPVTData><DensityPVTPointList>"
            "<Point><Temperature>20</Temperature><Pressure>1e6</Pressure><Density>1200</Density></Point>"
            "<Sample><Density>1100</Density></Sample><Other/>"
            "</DensityPVTPointList></DensityPVTData></fluid>");
  const TDensityPVTPointList& p = f.DensityPVTData->Points;
  // Each child element makes a point, even the empty one, and a value that is not given is zero.
  // The last point is therefore zero throughout.
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p[0]->Pressure, 1e6);
  EXPECT_EQ(p[1]->Density, 1100);
  EXPECT_EQ(p[1]->Temperature, 0);
  EXPECT_EQ(p[2]->Temperature, 0);
  EXPECT_EQ(p[2]->Pressure, 0);
  EXPECT_EQ(p[2]->Density, 0);
}

TEST(FluidTest, OlderFormatNeverTouchesTheData) {
  TFluid f;
  ChangeEverything(f);
  // ChangeEverything gives the same values each time, so this second fluid stands for the data as
  // it was before the import.
  TFluid reference;
  ChangeEverything(reference);
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText(
      "<Item><Caption>Old mud</Caption><Color>255</Color><MudDensity>1300</MudDensity>"
      "<MudViscosity>0.04</MudViscosity><DensityPVTData><InputType>Quadratic</InputType></DensityPVTData></Item>"));
  f.ImportFromXMLOld(doc.DocumentElement());
  EXPECT_EQ(f.Caption(), "Old mud");
  EXPECT_EQ(f.Color, 255u);
  EXPECT_EQ(f.Density, 1300);
  EXPECT_EQ(f.DynViscousity, 0.04);
  // The element asks for quadratic input, but the data stays at the list input set above: the
  // older format reads only the fluid's own values.
  EXPECT_TRUE(f.DensityPVTData->EqualTo(*reference.DensityPVTData));
  EXPECT_TRUE(f.RheologyModelData->EqualTo(*reference.RheologyModelData));
}

TEST(FluidTest, EqualityUsesTheToleranceOnlyInTheData) {
  TFluid a, b;
  EXPECT_TRUE(a.EqualTo(b));
  // The change is about 1.6e-11 on 1617.66, some seventy steps of a double, so the values do
  // differ and only the tolerance makes them equal. The later factor of 1 + 1e-9 moves the value
  // by 1.6e-6 and is noticed.
  b.DensityPVTData->D_A1 *= 1 + 1e-14;  // below the relative tolerance
  EXPECT_TRUE(a.DensityPVTData->EqualTo(*b.DensityPVTData));
  EXPECT_TRUE(a.EqualTo(b));
  b.DensityPVTData->D_A1 *= 1 + 1e-9;
  EXPECT_FALSE(a.DensityPVTData->EqualTo(*b.DensityPVTData));
  TFluid c;
  // The next double above 1400 already makes the fluids unequal, because the fluid's own values
  // are compared exactly.
  c.Density = std::nextafter(c.Density, 2000.0);
  EXPECT_FALSE(a.EqualTo(c));
  TFluid d;
  // One point out of five is enough to make the whole fluid differ.
  d.RheologyModelData->Points[2]->RPM += 1e-6;
  EXPECT_FALSE(a.EqualTo(d));
  TFluid e;
  e.RheologyModelData->Rh_k = std::nextafter(e.RheologyModelData->Rh_k, 1.0);  // exact for the model's reals
  EXPECT_FALSE(a.EqualTo(e));
}

// A copy whose source is freed keeps working: its data link to itself.
TEST(FluidTest, CopyKeepsItsOwnViscosityAfterTheSourceIsFreed) {
  TFluid copy;
  {
    auto source = std::make_unique<TFluid>();
    ChangeEverything(*source);
    // Assign must copy the values of the data but not their link to the source. A copied link
    // would point to freed memory once this block ends, and the Newtonian call below would read
    // it.
    copy.Assign(*source);
    EXPECT_TRUE(copy.EqualTo(*source));
  }
  EXPECT_EQ(copy.DensityPVTData->Fluid, &copy);
  EXPECT_EQ(copy.RheologyModelData->Fluid, &copy);
  // The viscosity 0.09 is neither the source's 0.0321 nor the default 0.07, so k can only have
  // come from the copy itself.
  copy.DynViscousity = 0.09;
  copy.RheologyModelData->SetRheologyModelType(rmtNewtonian);
  EXPECT_EQ(copy.RheologyModelData->Rh_k, 0.09);
}

TEST(FluidTest, ParameterNumbersReachTheFields) {
  TFluid f;
  ChangeEverything(f);
  TCustomDBParameter p;
  struct Num {
    int Index;
    double* Field;
  } nums[] = {{4, &f.Density},
              {5, &f.DynViscousity},
              {7, &f.RheologyModelData->Rh_ty},
              {8, &f.RheologyModelData->Rh_k},
              {9, &f.RheologyModelData->Rh_n},
              {11, &f.HeatTransferCoefficient}};
  for (auto n : nums) {
    p.Index = n.Index;
    // The addresses are compared, not the values: a caller writes to the field itself through this
    // pointer.
    EXPECT_EQ(f.GetNumericValueRef(p), n.Field) << n.Index;
  }
  // These are the texts, the colour and the two editors, plus 0 and 12, which lie just outside the
  // range 1 to 11.
  for (int i : {1, 2, 3, 6, 10, 12, 0}) {
    p.Index = i;
    EXPECT_EQ(f.GetNumericValueRef(p), nullptr) << i;
    EXPECT_EQ(f.GetIndexValueRef(p), nullptr) << i;
  }
  p.Index = 3;
  EXPECT_EQ(f.GetColorValueRef(p), &f.Color);
  p.Index = 4;
  EXPECT_EQ(f.GetColorValueRef(p), nullptr);
  struct Str {
    int Index;
    std::string Text;
  } strs[] = {{1, "Oil & brine"}, {2, "Synthetic <test> mud"}, {6, "(...)"}, {10, "(...)"}, {4, ""}, {11, ""}};
  // Parameters with an editor show a fixed placeholder, while numeric ones give an empty text
  // here.
  for (auto& s : strs) {
    p.Index = s.Index;
    EXPECT_EQ(f.GetStringValue(p), s.Text) << s.Index;
  }
  p.Index = 1;
  // The result tells whether something changed, so setting the same text again returns false.
  EXPECT_FALSE(f.SetStringValue(p, "Oil & brine"));
  EXPECT_TRUE(f.SetStringValue(p, "Brine"));
  EXPECT_EQ(f.Caption(), "Brine");
  p.Index = 2;
  EXPECT_TRUE(f.SetStringValue(p, "x"));
  EXPECT_EQ(f.Comment, "x");
  p.Index = 6;
  EXPECT_FALSE(f.SetStringValue(p, "y"));
  // Written through the generic accessors, the model rules are bypassed.
  p.Index = 7;
  // The power law has just set the yield stress to 0, and the write through the parameter then
  // puts 4 there although the model would not allow it.
  f.RheologyModelData->SetRheologyModelType(rmtPowerLaw);
  EXPECT_TRUE(f.SetParameterNumericValue(p, 4.0));
  EXPECT_EQ(f.RheologyModelData->Rh_ty, 4.0);
}

// The editors run on a working copy; the fluid takes it back only after OK
// with a change.
TEST(FluidTest, EditorsTakeTheWorkingCopyBackOnlyAfterOkWithAChange) {
  // The hooks are global and refer to local variables of this test, so they must be removed
  // however the test ends, or a later call would use variables that are gone.
  struct Restore {
    ~Restore() {
      SetPVTDataEditorHook(nullptr);
      SetRheologyDataEditorHook(nullptr);
    }
  } restore;
  TFluid f;
  TCustomDBParameter pvt, rheology, other;
  pvt.Index = 6;
  rheology.Index = 10;
  other.Index = 4;
  // Without a window nothing opens.
  EXPECT_FALSE(f.ShowParameterEditorForm(pvt, nullptr, false));

  bool answerOk = false, change = false, sawReadOnly = false;
  TFluid* linked = nullptr;
  int opened = 0;
  // The hook plays the user: it may change the copy, and its result stands for OK or Cancel.
  SetPVTDataEditorHook([&](TDensityPVTData& copy, void*, bool readOnly) {
    ++opened;
    linked = copy.Fluid;
    sawReadOnly = readOnly;
    if (change) copy.TMax = 150;
    return answerOk;
  });
  SetRheologyDataEditorHook([&](TRheologyModelData& copy, void*, bool) {
    ++opened;
    // The copy is linked to the edited fluid, so the Newtonian model finds a viscosity to take k
    // from.
    if (change) copy.SetRheologyModelType(rmtNewtonian);
    return answerOk;
  });
  struct Case {
    bool Ok, Change, Result;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  // The rows are a change that is cancelled, OK without a change, and OK with one. Only the last
  // may alter the fluid and return true.
  for (auto c : cases) {
    TFluid g;
    answerOk = c.Ok;
    change = c.Change;
    EXPECT_EQ(g.ShowParameterEditorForm(pvt, nullptr, true), c.Result);
    EXPECT_EQ(g.DensityPVTData->TMax, c.Result ? 150 : 260);
    // The working copy points to the fluid being edited, not to a temporary one.
    EXPECT_EQ(linked, &g);
    EXPECT_TRUE(sawReadOnly);
    EXPECT_EQ(g.ShowParameterEditorForm(rheology, nullptr, false), c.Result);
    EXPECT_EQ(g.RheologyModelData->RheologyModelType(), c.Result ? rmtNewtonian : rmtHerschelBulkley);
    if (c.Result) EXPECT_EQ(g.RheologyModelData->Rh_k, g.DynViscousity);
    // Taking the copy back must leave the data linked to its own fluid.
    EXPECT_EQ(g.DensityPVTData->Fluid, &g);
  }
  opened = 0;
  // Parameter 4 is a plain number and has no editor, so neither hook may run although both are
  // installed.
  EXPECT_FALSE(f.ShowParameterEditorForm(other, nullptr, false));
  EXPECT_EQ(opened, 0);
}

class FluidDatabaseTest : public TScratchTest {};

// The tests only read this file. What they write goes to the scratch folder.
const std::string ShippedFile = std::string(ZQ_SOURCE_DIR) + "/data/drilling/fluids.db";

// The shipped database: eleven parameters from its file, water and a 12 ppg
// mud, written back byte for byte.
TEST_F(FluidDatabaseTest, ShippedDatabaseReadsAndWritesBackByteForByte) {
  TFluidDatabase db;
  db.LoadFromFile(ShippedFile, true);
  ASSERT_EQ(db.Count(), 2);
  ASSERT_EQ(db.ParameterCount(), 11);
  // Parameter numbers start at 1, not 0.
  for (int i = 1; i <= 11; ++i) EXPECT_NE(db.GetParByIndex(i), nullptr) << i;
  EXPECT_EQ(db.GetParByIndex(6)->ParameterType, dptEditor);
  EXPECT_EQ(db.GetParByIndex(10)->ParameterType, dptEditor);
  EXPECT_EQ(db.GetParByIndex(3)->ParameterType, dptColor);
  EXPECT_EQ(db.GetParByIndex(4)->UnitsInIM, 1032);
  EXPECT_EQ(db.CategoryCount(), 4);

  // The lookup returns the base item type, hence the cast, and ignores case.
  TFluid* water = static_cast<TFluid*>(db.GetItemByCaption("water"));
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->RheologyModelData->RheologyModelType(), rmtNewtonian);
  EXPECT_EQ(water->RheologyModelData->Rh_k, water->DynViscousity);
  TFluid* mud = static_cast<TFluid*>(db.GetItemByCaption("Mud 12 ppg"));
  ASSERT_NE(mud, nullptr);
  // 12 lb per US gallon: 12 · 0.45359237 kg / 3.785411784 l.
  EXPECT_NEAR(mud->Density, 12 * 0.45359237 / 3.785411784e-3, 1e-9);
  EXPECT_EQ(mud->RheologyModelData->RheologyModelType(), rmtBinghamPlastic);
  // Its coefficients are those of its 600/300 rpm readings 55/35.
  TRheologyModelData fromReadings;
  ASSERT_TRUE(SetBinghamFromFannReadings(fromReadings, 55, 35));
  // The file holds the yield point in Pa to seven digits (7.182039); 15
  // lbf/100 ft2 is 7.18203885 Pa.
  EXPECT_NEAR(mud->RheologyModelData->Rh_ty, fromReadings.Rh_ty, 5e-7);
  EXPECT_NEAR(mud->RheologyModelData->Rh_k, fromReadings.Rh_k, 1e-15);
  EXPECT_EQ(mud->RheologyModelData->Points.Count(), 2);
  // The listing values in imperial units: 12 ppg, 20 cP, 15 lbf/100 ft².
  EXPECT_EQ(mud->GetParameterValueString(*db.GetParByIndex(4), usImperial), "12.00");
  EXPECT_EQ(mud->GetParameterValueString(*db.GetParByIndex(5), usImperial), "20");
  EXPECT_EQ(water->GetParameterValueString(*db.GetParByIndex(5), usSI), "0.001002");
  EXPECT_EQ(mud->GetParameterValueString(*db.GetParByIndex(7), usImperial), "15.000");
  EXPECT_EQ(mud->GetParameterValueString(*db.GetParByIndex(6), usSI), "(...)");

  std::vector<std::string> w, e;
  EXPECT_TRUE(db.DescriptionIsCorrect(w, e));
  for (int i = 0; i < db.Count(); ++i) EXPECT_TRUE(db.Fluid(i)->DensityPVTData->BoundaryErrors().empty());

  const fs::path out = Root / "fluids.db";
  ASSERT_TRUE(db.SaveToXMLFile(out.string()));
  // Any change in element order, number format or escaping would make a saved database differ from
  // the one that was read.
  EXPECT_EQ(ReadAll(out), ReadAll(ShippedFile));
  EXPECT_TRUE(testing::XmllintAccepts(out));
}

TEST_F(FluidDatabaseTest, GlobalDatabaseFindsFluidsByCaption) {
  WriteAll(Root / "fluids.db", ReadAll(ShippedFile));
  // The function takes the folder and finds the file by its fixed name, so the copy has to be
  // called fluids.db.
  LoadGlobalFluidDatabase(Root.string());
  ASSERT_NE(FluidDB(), nullptr);
  EXPECT_EQ(FluidDB()->Count(), 2);
  TFluid* f = GetFluidByCaption("MUD 12 PPG");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Mud 12 ppg");
  EXPECT_EQ(GetFluidByCaption("Brine"), nullptr);
  FreeGlobalFluidDatabase();
  // After the release a lookup returns null, even for a caption that was there, so callers need
  // not check for the database first.
  EXPECT_EQ(GetFluidByCaption("Water"), nullptr);
  // A folder without the file gives an empty database.
  fs::remove(Root / "fluids.db");
  LoadGlobalFluidDatabase(Root.string());
  // The missing file is not an error: the database object exists, holds no fluids, and no file is
  // created for it.
  EXPECT_EQ(FluidDB()->Count(), 0);
  EXPECT_FALSE(fs::exists(Root / "fluids.db"));
  FreeGlobalFluidDatabase();
}

TEST_F(FluidDatabaseTest, BadValueInTheFileLeavesNothingRead) {
  std::string bytes = ReadAll(ShippedFile);
  const std::string from = "<Default>false</Default>";
  ASSERT_NE(bytes.find(from), std::string::npos);
  // Only the first occurrence is replaced, so a single bad value has to be enough to reject the
  // whole file.
  bytes.replace(bytes.find(from), from.size(), "<Default>maybe</Default>");
  WriteAll(Root / "bad.db", bytes);
  TFluidDatabase db;
  EXPECT_THROW(db.LoadFromFile((Root / "bad.db").string(), false), Exception);
  // Nothing from the file may remain after the exception, not even what was read before the bad
  // value.
  EXPECT_EQ(db.Count(), 0);
}

}  // namespace
}  // namespace zq::modules::drillstring
