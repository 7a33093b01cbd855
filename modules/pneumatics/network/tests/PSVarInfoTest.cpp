// The pneumatic variable: the value of every element kind and component in
// each unit system and unit (the SI quantity times the unit's factor), the
// elements and systems it does not find, its record and its copy.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/PSVarInfo.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "results/tests/VarRecordHolder.h"
#include "base/LocalisedStrings.h"

namespace zq::modules::pneumatics::testing {
namespace {

using PSVariable = PneumaticsTest;

// Holds one unit choice and the factors that turn SI quantities into it. Temperature has no factor
// because the expected value is in °C for each row. With System 1 the factors are the same for
// Unit 0 and Unit 2, so the unit number makes no difference there. Flow is scaled by 1000 in
// System 0 although mass keeps factor 1.
struct TUnits {
  int System, Unit;
  double Pressure, Volume, Mass, Flow, Velocity;  // the factor from SI
};
// Pa, MPa, bar; m^3, litre; psi, in^3, lb, lb/s, ft/s.
const TUnits UnitCases[] = {
    {0, 0, 1, 1, 1, 1000, 1},
    {0, 1, 1e-6, 1000, 1, 1000, 1},
    {0, 2, 1e-5, 1, 1, 1000, 1},
    {1, 0, 1 / 6897.2285944571895, 1 / 1.6387064e-05, 1 / 0.4536, 1 / 0.4536, 1 / 0.3048},
    {1, 2, 1 / 6897.2285944571895, 1 / 1.6387064e-05, 1 / 0.4536, 1 / 0.4536, 1 / 0.3048},
};

// Smallest network that gives tank, line, orifice and node values: the line runs from tank to
// node, the orifice from node back to tank, so their pressure differences have opposite signs. The
// members are plain pointers; the lists own the objects through unique_ptr, so the pointers stay
// valid when a list grows later.
struct TNet {
  TPneumaticSystem* S;
  TPSRigidChamber* Tank;
  TPSLine* Line;
  TPSOrifice* Ori;
  TNet() {
    PSList().push_back(std::make_unique<TPneumaticSystem>(0));
    S = PSList().back().get();
    S->RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(S));
    Tank = S->RigidChamberList.back().get();
    Tank->SetVolume(0.03);
    Tank->SetPressure(350000);
    Tank->AirMass = 0.11;
    S->SetNNodes(1);
    S->NodeList[0]->SetPressure(180000);
    S->LineList.push_back(std::make_unique<TPSLine>(S));
    Line = S->LineList.back().get();
    Line->SetNode(1, Tank);
    Line->SetNode(2, S->NodeList[0].get());
    Line->mdot = 0.0042;
    S->OrificeList.push_back(std::make_unique<TPSOrifice>(S));
    Ori = S->OrificeList.back().get();
    Ori->SetNode(1, S->NodeList[0].get());
    Ori->SetNode(2, Tank);
    Ori->SimulationStart();
    // Set after SimulationStart, so that the flow read back is this value whatever the start does
    // to it. The negative sign checks that direction survives the conversion.
    Ori->mdot = -0.0017;
  }
};

// Reads one value through a fresh variable. System counts from 1 and Index from 0, so (1, 0, 1, 0)
// is the pressure of the first tank in the first system. The two coordinates are only there to
// satisfy the call; the expected values don't depend on them.
double Value(int System, int Kind, int Component, int Index, const TUnits& U) {
  TPSVarInfo v(nullptr);
  v.v_nr = System;
  v.v_loctype = Kind;
  v.v_loctype_adv = Component;
  v.v_index = Index;
  v.v_unitsystem = U.System;
  v.v_unit = U.Unit;
  results::Coordin a{1, 1, 1}, b{1, 1, 1};
  return v.GetVarValue(a, b);
}

TEST_F(PSVariable, EveryKindAndComponentInEveryUnit) {
  TNet net;
  const double R = 287.058;
  // Ideal gas temperature of the tank, T = pV / (mR): 10500 / (0.11 * 287.058) is about 332.53 K,
  // so the temperature row expects about 59.38 °C.
  const double T = 0.03 * 350000 / (0.11 * R);
  // Without air springs the manager's pressure type is gauge.
  for (TPressureType pt : {ptGauge}) {
    ASSERT_EQ(Manager().GetPressureType(), pt);
    // Gauge pressure is the stored absolute pressure less one atmosphere: 350000 - 101325 = 248675
    // Pa, or 2.48675 bar. Only single pressures take the shift; in a difference between two ends
    // it cancels, so those rows leave it out.
    const double shift = pt == ptGauge ? 101325 : 0;
    for (const TUnits& u : UnitCases) {
      SCOPED_TRACE(std::to_string(u.System) + "/" + std::to_string(u.Unit) + " type " + std::to_string(pt));
      const double volume = u.System == 0 ? (u.Unit == 1 ? 1000 : 1) : u.Volume;
      struct TCase {
        int Kind, Component, Index;
        double Expected;
      } cases[] = {
          {0, 0, 0, 0.03 * volume},
          {0, 1, 0, (350000 - shift) * u.Pressure},
          {0, 2, 0, 0.11 * u.Mass},
          {0, 3, 0, T - 273.15},
          {1, 0, 0, (350000 - 180000) * u.Pressure},
          {1, 1, 0, 0.0042 * u.Flow},
          {1, 2, 0, net.Line->Velocity() * u.Velocity},
          {2, 0, 0, (180000 - 350000) * u.Pressure},
          {2, 1, 0, -0.0017 * u.Flow},
          {2, 2, 0, net.Ori->Velocity() * u.Velocity},
          {11, 0, 0, (180000 - shift) * u.Pressure},
      };
      // The tolerance is relative above 1 and absolute below it, so 248675 Pa may be off by about
      // 2.5e-7, while small values such as 0.03 still get 1e-12.
      for (const auto& c : cases)
        EXPECT_NEAR(Value(1, c.Kind, c.Component, c.Index, u), c.Expected, 1e-12 * std::max(1.0, std::abs(c.Expected)))
            << c.Kind << "," << c.Component;
    }
  }
  // The expected velocities come from the elements themselves, so a zero here would let the
  // orifice row pass without testing the conversion.
  EXPECT_NE(net.Ori->Velocity(), 0);
}

TEST_F(PSVariable, WhatItDoesNotFindIsZero) {
  TNet net;
  net.S->LineList.push_back(std::make_unique<TPSLine>(net.S));
  // This line has index 1 and a flow of 1, which would read as 1000 if it were evaluated; the {1,
  // 1, 1, 1} case shows that a missing end gives 0 instead.
  net.S->LineList.back()->SetNode(1, net.Tank);  // one end only
  net.S->LineList.back()->mdot = 1;
  const TUnits& si = UnitCases[0];
  struct TCase {
    int System, Kind, Component, Index;
  } cases[] = {
      {2, 0, 1, 0},  {0, 0, 1, 0},  {1, 0, 1, 1},   {1, 1, 1, 1}, {1, 2, 1, 5},
      {1, 0, 7, 0},  {1, 11, 1, 0}, {1, 3, 0, 0},   {1, 4, 1, 0}, {1, 10, 1, 0}, {1, 7, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Value(c.System, c.Kind, c.Component, c.Index, si), 0)
        << c.System << " " << c.Kind << "," << c.Component << " #" << c.Index;
  // A disabled system gives 0 for all.
  net.S->Enabled = false;
  // The same query gives 0.03 while the system is enabled, so the 0 comes from the flag alone.
  EXPECT_EQ(Value(1, 0, 0, 0, si), 0);
}

TEST_F(PSVariable, RecordsReadAndWriteBackAsTheyStand) {
  RegisterPSVarInfo();
  // The text must match the writer's output to the character, indents and line breaks included,
  // because it is compared whole after saving. The system number travels as ielem and the element
  // kind as ltype.
  const std::string record =
      "  with grvar;\n    name=P1;\n    comment=\"tank\";\n    subs=0; ielem=2;\n    type=ps;\n"
      "    loctypeadv=1;\n    ltype=11; index=3;\n    ps_unit_system=1; ps_unit=2;\n";
  // Starts at a value that is neither success nor the expected error, so the 0 has to come from
  // the reader.
  int32_t err = -1;
  auto items = results::testing::ReadRecords(record, &err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(items.size(), 1u);
  auto* v = dynamic_cast<TPSVarInfo*>(items[0].get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v_type, 65);
  EXPECT_EQ(v->v_loctype, 11);
  EXPECT_EQ(v->v_loctype_adv, 1);
  EXPECT_EQ(v->v_index, 3);
  EXPECT_EQ(v->v_nr, 2);
  EXPECT_EQ(v->v_unitsystem, 1);
  EXPECT_EQ(v->v_unit, 2);
  EXPECT_EQ(results::testing::SaveRecords(items), record);

  // A unit that is no number is error 1 (the keys before it are read; the
  // read of the text fails as every failed record's does).
  items = results::testing::ReadRecords(
      "with grvar; name=Q; subs=0; ielem=1; type=ps; ltype=2; index=4; ps_unit_system=1; ps_unit=x;\n", &err);
  EXPECT_EQ(err, 1);
  // The failed record is still returned, with the keys before the bad one filled in and the unit
  // at 0.
  ASSERT_EQ(items.size(), 1u);
  v = dynamic_cast<TPSVarInfo*>(items[0].get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v_unit, 0);
  EXPECT_EQ(v->v_loctype, 2);
  EXPECT_EQ(v->v_index, 4);
  EXPECT_EQ(v->v_unitsystem, 1);
}

TEST_F(PSVariable, ACopyTakesTheUnitsOfAPneumaticVariableOnly) {
  TPSVarInfo a(nullptr), b(nullptr);
  a.v_unitsystem = 1;
  a.v_unit = 2;
  a.v_loctype = 2;
  a.v_ident = "dP";
  b.Assign(&a, -1);
  EXPECT_EQ(b.v_unitsystem, 1);
  EXPECT_EQ(b.v_unit, 2);
  EXPECT_EQ(b.v_loctype, 2);
  EXPECT_EQ(b.v_type, 65);
  // A base class variable has no units to give, so b must keep the 1 and 2 from the first copy,
  // and its own type 65, while the identifier and kind are replaced.
  results::TVariableInfo plain(nullptr);
  plain.v_ident = "x";
  plain.v_loctype = 4;
  b.Assign(&plain, -1);
  EXPECT_EQ(b.v_ident, "x");
  EXPECT_EQ(b.v_loctype, 4);
  EXPECT_EQ(b.v_type, 65);
  EXPECT_EQ(b.v_unitsystem, 1);
  EXPECT_EQ(b.v_unit, 2);
  EXPECT_EQ(b.GetTypeName(), "ps");
  b.InitTargets();
  EXPECT_EQ(b.fTargets, results::DropSet({results::dtGRAPHIC_WINDOW, results::dtVARLIST_WINDOW,
                                          results::dtEXPRESSION_VAR}));
}

std::string T(int N) { return base::LocalisedStrings(N); }

TEST_F(PSVariable, IdentifiersAndCommentsNameTheElementAndTheUnit) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  // Expected texts below come from the same string table as the actual ones. Stopping here if it
  // didn't load keeps the later comparisons from matching on missing strings.
  ASSERT_EQ(T(2352), "Pa");
  ASSERT_EQ(T(2342), "MPa");
  TNet net;
  net.S->Name = "Front";
  struct TCase {
    int Kind, Component, Index, System, Unit;
    std::string Identifier, Comment;  // with one system, without the element part
  };
  const std::string m3 = T(183101) + "³";
  const TCase cases[] = {
      {0, 0, 0, 0, 0, "V", T(2253) + " (" + m3 + ")"},
      {0, 0, 0, 0, 1, "V", T(2253) + " (" + T(2337) + ")"},
      {0, 0, 0, 1, 0, "V", T(2253) + " (in³)"},
      {0, 1, 0, 0, 0, "P", T(70095) + " (" + T(2352) + ")"},
      {0, 1, 0, 0, 1, "P", T(70095) + " (" + T(2342) + ")"},
      {0, 1, 0, 0, 2, "P", T(70095) + " (bar)"},
      {0, 1, 0, 1, 2, "P", T(70095) + " (psi)"},
      {0, 2, 0, 0, 0, "M", T(776) + " (" + T(100091) + ")"},
      {0, 2, 0, 1, 0, "M", T(776) + " (lb)"},
      {0, 3, 0, 1, 0, "T", T(2274) + " (°C)"},
      {1, 0, 1, 0, 1, "dP", T(2315) + " (" + T(2342) + ")"},
      {1, 1, 1, 0, 0, "dM", T(2316) + " (" + T(2353) + ")"},
      {2, 1, 0, 1, 0, "dM", T(2316) + " (lb/s)"},
      {2, 2, 2, 0, 0, "W", T(2354) + " (" + T(1805) + ")"},
      {2, 2, 2, 1, 0, "W", T(2354) + " (ft/s)"},
      {3, 0, 0, 0, 0, "HVC angle var", "HCV control variable"},
      {3, 1, 0, 1, 0, "dP", T(2315) + " (psi)"},
      {3, 2, 0, 0, 0, "dM", T(2316) + " (" + T(2353) + ")"},
      {4, 0, 0, 0, 2, "dP", T(2315) + " (bar)"},
      {4, 1, 0, 1, 0, "dM", T(2316) + " (lb/s)"},
      {11, 0, 3, 0, 0, "P", T(70095) + " (" + T(2352) + ")"},
  };
  // Indexed by element kind 0 to 4; kind 11 lies outside the array and is picked separately in the
  // loop.
  const std::string names[] = {T(2348), T(2349), T(2350), T(2394), T(2395)};
  // One system must come first, since the second stays in the list once added. From then on names
  // and comments also carry the system's name.
  for (int systems : {1, 2}) {
    if (systems == 2) PSList().push_back(std::make_unique<TPneumaticSystem>(1));
    for (const auto& c : cases) {
      TPSVarInfo v(nullptr);
      v.v_nr = 1;
      v.v_loctype = c.Kind;
      v.v_loctype_adv = c.Component;
      v.v_index = c.Index;
      v.v_unitsystem = c.System;
      v.v_unit = c.Unit;
      const std::string name = c.Kind == 11 ? T(2351) : names[c.Kind];
      EXPECT_EQ(v.GetPSEName(), name);
      // Elements are numbered from 1 in texts, so index 3 shows as 4. Several cases name elements
      // the network doesn't contain, so the text can't depend on finding them.
      const std::string element = ", " + name + " " + std::to_string(c.Index + 1);
      EXPECT_EQ(v.SetAndGetName(""), c.Identifier + element + (systems == 2 ? "(Front)" : ""));
      // The call also stores its result in v_ident, and calling it again must not append the
      // element a second time.
      EXPECT_EQ(v.v_ident, v.SetAndGetName(""));
      EXPECT_EQ(v.SetAndGetComment(""), c.Comment + element + (systems == 2 ? "(" + T(2347) + ":Front)" : ""));
    }
  }
  TPSVarInfo spring(nullptr);
  spring.v_loctype = 10;
  EXPECT_EQ(spring.GetPSEName(), "");
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
