// The material, constraint and option sets of a flexible body: keys,
// display names and defaults of every item in index order, the getters
// (the damping ratio handed out as a fraction, bound identifiers' values),
// the orthotropic shear moduli fixed at creation, and the items' lines.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/params/ANCFParamSets.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::modules::ancf;
using base::LocalisedStrings;

namespace {

void LoadTexts() {
  static const bool loaded = base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  ASSERT_TRUE(loaded);
}

struct TItemCase {
  int Index;
  const char* Key;
  std::string Display;
  double Default;
};

void ExpectItems(model::TCustomDataSet& Set, const std::vector<TItemCase>& Cases) {
  ASSERT_EQ(Set.NIdents(), int(Cases.size()));
  EXPECT_EQ(Set.NReal(), 0);
  for (const TItemCase& c : Cases) {
    model::TIdentifierData* item = Set.GetIdentifierData(c.Index);
    EXPECT_EQ(item->SaveName, c.Key) << c.Index;
    EXPECT_EQ(item->DisplayName, c.Display) << c.Key;
    EXPECT_FALSE(item->DisplayName.empty()) << c.Key;
    EXPECT_EQ(item->Value(), c.Default) << c.Key;
    EXPECT_EQ(item->Identifier(), nullptr) << c.Key;
  }
}

// Reads the set's statements from Text.
bool Read(model::TCustomDataSet& Set, const std::string& Text) { return Set.ReadFromString(Text); }

std::string Saved(model::TCustomDataSet& Set) {
  TStringList lines;
  Set.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
  return s;
}

}  // namespace

TEST(ANCFParamSets, ItemsHaveTheirKeysDisplayNamesAndDefaultsInIndexOrder) {
  LoadTexts();
  const double g = 2.1e11 * 0.5 / 1.27;
  {
    TIsotropicMaterial s(nullptr);
    ExpectItems(s, {{0, "ro", LocalisedStrings(2435), 7850},
                    {1, "em", LocalisedStrings(190019), 2.1e11},
                    {2, "mu", LocalisedStrings(2431), 0.27}});
  }
  {
    TOrthotropicMaterial s(nullptr);
    ExpectItems(s, {{0, "ro", LocalisedStrings(2435), 7850},
                    {1, "em1", LocalisedStrings(190019) + " 1", 2.1e11},
                    {2, "em2", LocalisedStrings(190019) + " 2", 2.1e11},
                    {3, "mu12", LocalisedStrings(2431) + " 12", 0.27},
                    {4, "sm12", LocalisedStrings(2432) + " 12", g},
                    {5, "sm1z", LocalisedStrings(2432) + " 23", g}});
  }
  {
    TConstraintsParam s(nullptr);
    ExpectItems(s, {{0, "klocking", LocalisedStrings(2426), 1e10},
                    {1, "kalocking", LocalisedStrings(2427), 1e8},
                    {2, "dlocking", LocalisedStrings(2428), 1000},
                    {3, "dalocking", LocalisedStrings(2429), 100}});
  }
  {
    TGeneralOptions s(nullptr);
    ExpectItems(s, {{0, "beta", Format(LocalisedStrings(2355), {"Beta"}), 0},
                    {1, "dratio", LocalisedStrings(1000) + " (%)", 3},
                    {2, "pressure", LocalisedStrings(70095), 0},
                    {3, "i_error", LocalisedStrings(103), 1e-10},
                    {4, "fict_freq", LocalisedStrings(2436) + " (" + LocalisedStrings(10503) + ")", 2500},
                    {5, "psi_stiff", LocalisedStrings(2437), 0.1}});
    // The argument stands in the text of the beta item.
    EXPECT_NE(s.GetIdentifierData(0)->DisplayName.find("Beta"), std::string::npos);
  }
}

// Every getter answers the item at its index; the damping ratio as a
// fraction of the percent the set holds.
TEST(ANCFParamSets, GettersReadTheirItems) {
  TIsotropicMaterial iso(nullptr);
  TOrthotropicMaterial ortho(nullptr);
  TConstraintsParam con(nullptr);
  TGeneralOptions gen(nullptr);
  struct TCase {
    model::TCustomDataSet* Set;
    int Index;
    std::function<double()> Get;
    double Factor;
  };
  const std::vector<TCase> cases = {
      {&iso, 0, [&] { return iso.MassDensity(); }, 1},         {&iso, 1, [&] { return iso.YoungsModulus(); }, 1},
      {&iso, 2, [&] { return iso.PoissonsRatio(); }, 1},       {&ortho, 0, [&] { return ortho.MassDensity(); }, 1},
      {&ortho, 1, [&] { return ortho.YoungsModulus1(); }, 1},  {&ortho, 2, [&] { return ortho.YoungsModulus2(); }, 1},
      {&ortho, 3, [&] { return ortho.PoissonsRatio12(); }, 1}, {&ortho, 4, [&] { return ortho.ShearModulus12(); }, 1},
      {&ortho, 5, [&] { return ortho.ShearModulus1z(); }, 1},  {&con, 0, [&] { return con.KLocking(); }, 1},
      {&con, 1, [&] { return con.KALocking(); }, 1},           {&con, 2, [&] { return con.DLocking(); }, 1},
      {&con, 3, [&] { return con.DALocking(); }, 1},           {&gen, 0, [&] { return gen.BetaDamping(); }, 1},
      {&gen, 1, [&] { return gen.DampingRatio(); }, 0.01},     {&gen, 2, [&] { return gen.Pressure(); }, 1},
      {&gen, 3, [&] { return gen.InternalError(); }, 1},       {&gen, 4, [&] { return gen.FictFrequency(); }, 1},
      {&gen, 5, [&] { return gen.PsiStiffFactor(); }, 1},
  };
  EXPECT_EQ(gen.DampingRatio(), 0.03);
  for (size_t k = 0; k < cases.size(); ++k) {
    const TCase& c = cases[k];
    const double v = 1000 + 7 * double(k);
    c.Set->GetIdentifierData(c.Index)->SetValue(v);
    EXPECT_EQ(c.Get(), v * c.Factor) << k;
  }
}

// The shear moduli take em1 and mu12 as they are when the set is made; a
// later em1 does not move them.
TEST(ANCFParamSets, OrthotropicShearModuliStayAtTheirCreationValues) {
  TOrthotropicMaterial s(nullptr);
  const double g = 2.1e11 * 0.5 / 1.27;
  EXPECT_DOUBLE_EQ(s.ShearModulus12(), g);
  EXPECT_EQ(s.ShearModulus12(), s.ShearModulus1z());
  ASSERT_TRUE(Read(s, "em1=,1e11;\nmu12=,0.3;\n"));
  EXPECT_EQ(s.YoungsModulus1(), 1e11);
  EXPECT_EQ(s.PoissonsRatio12(), 0.3);
  EXPECT_DOUBLE_EQ(s.ShearModulus12(), g);
  EXPECT_DOUBLE_EQ(s.ShearModulus1z(), g);
  ASSERT_TRUE(Read(s, "em1=,3e11;\nsm12=,5e10;\n"));
  EXPECT_EQ(s.ShearModulus12(), 5e10);
  EXPECT_DOUBLE_EQ(s.ShearModulus1z(), g);
}

// A set's lines are its items' statements, two blanks in, in index order,
// with the bound identifier's name before the comma; read back they give
// the same lines, and the getters answer the bound identifier's value.
TEST(ANCFParamSets, LinesRoundTripWithBoundIdentifiers) {
  model::TZQMBSObject top;
  top.SetName("top");
  top.SetSimGlobalIndex(1);
  model::TIdentifier* e = top.IdentifierList->AddIdentifier("estiff", 3e11, true, model::posLast, "");
  top.IdentifierList->RefreshNumeric();
  const model::TSimulationDataServices old = model::SimulationDataServices;
  model::SimulationDataServices.ModelObject = [&] { return static_cast<model::TZQCustomObject*>(&top); };
  model::SimulationDataServices.SubsystemModel = [&](int) { return static_cast<model::TZQCustomObject*>(&top); };
  {
    TIsotropicMaterial s(nullptr);
    const std::string text = "  ro=,7800;\n  em=estiff,300000000000;\n  mu=,0.3;\n";
    ASSERT_TRUE(Read(s, text));
    EXPECT_EQ(s.GetIdentifierData(1)->Identifier(), e);
    EXPECT_EQ(s.YoungsModulus(), 3e11);
    EXPECT_EQ(s.MassDensity(), 7800);
    EXPECT_EQ(Saved(s), text);
    // The bound identifier's value is what the getter answers.
    e->SetValue(2e11);
    EXPECT_EQ(s.YoungsModulus(), 2e11);
  }
  model::SimulationDataServices = old;
}
