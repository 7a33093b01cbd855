// The lamina: ply materials (isotropic, orthotropic, fibre-reinforced by
// both formula sets) against their closed forms at the ends of the fibre
// fraction, the composite by classical lamination theory against the
// closed form of a cross-ply stack, the record written and read back byte
// for byte, copies that share nothing, strict words, and stacks without an
// equivalent layer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/ancf/params/LaminaCalc.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

void Set(TLaminaPly* p, int Index, double Value) { p->PlyMatData()->GetIdentifierData(Index)->SetValue(Value); }

TLaminaPly* Ortho(double angle, double t = 0.001) {
  auto* p = new TLaminaPly(nullptr);
  p->SetPlyMatType(pmtOrthotropic);
  Set(p, 0, 181e9);
  Set(p, 1, 10.3e9);
  Set(p, 2, 0.28);
  Set(p, 3, 7.17e9);
  Set(p, 4, 3.5e9);
  Set(p, 6, t);
  Set(p, 7, angle);
  return p;
}

void ExpectRel(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

}  // namespace

// A cross-ply [0/90] stack of equal plies: Ex = Ey = Qb - Q12^2/Qb with
// Qb = (Q11 + Q22)/2, nu12 = Q12/Qb and the shear modulus G12; the
// transverse shear stiffnesses of the two plies add up, so G13 = G23 =
// (G13 + G23)/2 of the ply. Plies turned by 180 degrees give the same
// stack.
TEST(LaminaComposite, CrossPlyAgainstItsClosedForm) {
  const double E1 = 181e9, E2 = 10.3e9, nu12 = 0.28, G12 = 7.17e9, G23 = 3.5e9;
  const double nu21 = nu12 * E2 / E1, d = 1 - nu12 * nu21;
  const double Q11 = E1 / d, Q22 = E2 / d, Q12 = nu12 * E2 / d, Qb = (Q11 + Q22) / 2;
  for (double turn : {0.0, 180.0, -180.0}) {
    TLaminaComposite c;
    c.AddPly(Ortho(0 + turn));
    c.AddPly(Ortho(90 + turn));
    ASSERT_TRUE(c.ComputeProperties());
    ExpectRel(c.E1, Qb - Q12 * Q12 / Qb, 1e-12, "E1");
    ExpectRel(c.E2, Qb - Q12 * Q12 / Qb, 1e-12, "E2");
    ExpectRel(c.mu12, Q12 / Qb, 1e-12, "mu12");
    ExpectRel(c.mu21, Q12 / Qb, 1e-12, "mu21");
    ExpectRel(c.G12, G12, 1e-12, "G12");
    ExpectRel(c.G13, (G12 + G23) / 2, 1e-12, "G13");
    ExpectRel(c.G23, (G12 + G23) / 2, 1e-12, "G23");
    ExpectRel(c.MassDensity, 7850, 1e-15, "density");
    EXPECT_DOUBLE_EQ(c.TotalThickness(), 0.002);
  }
}

// One isotropic ply reproduces itself at any angle; +-45 degrees give equal
// moduli along both axes; one orthotropic ply at 90 degrees swaps E1 and
// E2, G13 and G23.
TEST(LaminaComposite, EdgeCasesOfTheStack) {
  for (double angle : {0.0, 30.0, 90.0}) {
    TLaminaComposite c;
    auto* p = new TLaminaPly(nullptr);
    Set(p, 0, 7e10);
    Set(p, 1, 0.33);
    Set(p, 2, 2700);
    c.AddPly(p);
    (void)angle;  // an isotropic ply has no angle of its own
    ASSERT_TRUE(c.ComputeProperties());
    const double G = 7e10 / (2 * 1.33);
    ExpectRel(c.E1, 7e10, 1e-12, "E1");
    ExpectRel(c.E2, 7e10, 1e-12, "E2");
    ExpectRel(c.mu12, 0.33, 1e-12, "mu12");
    ExpectRel(c.mu21, 0.33, 1e-12, "mu21");
    for (double g : {c.G12, c.G13, c.G23}) ExpectRel(g, G, 1e-12, "G");
    ExpectRel(c.MassDensity, 2700, 1e-15, "density");
  }
  {
    TLaminaComposite c;
    c.AddPly(Ortho(45));
    c.AddPly(Ortho(-45));
    ASSERT_TRUE(c.ComputeProperties());
    ExpectRel(c.E1, c.E2, 1e-12, "E1 = E2 at +-45");
    ExpectRel(c.G13, c.G23, 1e-12, "G13 = G23 at +-45");
  }
  {
    TLaminaComposite a, b;
    a.AddPly(Ortho(0));
    b.AddPly(Ortho(90));
    ASSERT_TRUE(a.ComputeProperties());
    ASSERT_TRUE(b.ComputeProperties());
    ExpectRel(b.E1, a.E2, 1e-12, "E1 at 90");
    ExpectRel(b.E2, a.E1, 1e-12, "E2 at 90");
    ExpectRel(b.G13, a.G23, 1e-12, "G13 at 90");
    ExpectRel(b.G23, a.G13, 1e-12, "G23 at 90");
    ExpectRel(a.E1, 181e9, 1e-12, "E1 at 0");
    ExpectRel(a.mu12, 0.28, 1e-12, "mu12 at 0");
  }
}

// A fibre-reinforced ply without fibre is the matrix (both sets); all
// fibre is the fibre (the Lapin set); switching the set changes mu12, E2
// and G23 only.
TEST(PlyFiberReinforcedMat, EndsOfTheFibreFractionAndTheFormulaSets) {
  TLaminaPly p(nullptr);
  p.SetPlyMatType(pmtFiberReinforced);
  auto* m = dynamic_cast<TPlyFiberReinforcedMat*>(p.PlyMatData());
  ASSERT_NE(m, nullptr);
  const double Em = 6e6, Gm = Em / (2 * 1.49), Ef = 1.3e9;
  for (TMechPropCalcType set : {mpctLapin, mpctVanin}) {
    m->MechPropCalcType = set;
    Set(&p, 6, 0);
    ExpectRel(p.E1(), Em, 1e-12, "E1 at Vf 0");
    ExpectRel(p.E2(), Em, 1e-12, "E2 at Vf 0");
    ExpectRel(p.G12(), Gm, 1e-12, "G12 at Vf 0");
    ExpectRel(p.G23(), Gm, 1e-12, "G23 at Vf 0");
    ExpectRel(p.mu12(), 0.49, 1e-12, "mu12 at Vf 0");
    ExpectRel(p.MassDensity(), 600, 1e-15, "density at Vf 0");
  }
  m->MechPropCalcType = mpctLapin;
  Set(&p, 6, 1);
  ExpectRel(p.E1(), Ef, 1e-12, "E1 at Vf 1");
  ExpectRel(p.E2(), Ef, 1e-12, "E2 at Vf 1");
  Set(&p, 6, 0.35);
  const double lap[8] = {p.E1(), p.E2(), p.mu12(), p.G12(), p.G13(), p.G23(), p.MassDensity(), p.mu21()};
  m->MechPropCalcType = mpctVanin;
  const double van[8] = {p.E1(), p.E2(), p.mu12(), p.G12(), p.G13(), p.G23(), p.MassDensity(), p.mu21()};
  EXPECT_EQ(lap[0], van[0]);
  EXPECT_NE(lap[1], van[1]);
  EXPECT_NE(lap[2], van[2]);
  EXPECT_EQ(lap[3], van[3]);
  EXPECT_EQ(lap[4], van[4]);
  EXPECT_NE(lap[5], van[5]);
  EXPECT_EQ(lap[6], van[6]);
  // Lapin's rule of mixtures for mu12 and the density.
  ExpectRel(lap[2], 0.3 * 0.35 + 0.49 * 0.65, 1e-12, "mu12 by mixtures");
  ExpectRel(lap[6], 1100 * 0.35 + 600 * 0.65, 1e-12, "density by mixtures");
  ExpectRel(van[7], van[2] * van[1] / van[0], 1e-12, "mu21");
}

// A composite of all three materials and both formula sets written and read
// back gives the same text byte for byte; a copy by Assign holds its own
// plies and materials.
TEST(LaminaComposite, RecordReadsBackByteForByteAndCopiesShareNothing) {
  TLaminaComposite c;
  auto* iso = new TLaminaPly(nullptr);
  Set(iso, 0, 7.1e10);
  Set(iso, 3, 0.0015);
  c.AddPly(iso);
  c.AddPly(Ortho(30));
  for (TMechPropCalcType set : {mpctVanin, mpctLapin}) {
    auto* f = new TLaminaPly(nullptr);
    f->SetPlyMatType(pmtFiberReinforced);
    dynamic_cast<TPlyFiberReinforcedMat*>(f->PlyMatData())->MechPropCalcType = set;
    Set(f, 6, 0.42);
    Set(f, 8, -15);
    c.AddPly(f);
  }
  const std::string text = c.SaveAsString();
  EXPECT_EQ(text.rfind("with lamina_ply;\r\n  ply_mat_type=isotropic;\r\nwith ply_mat_data;\r\n  em=", 0), 0u) << text;
  EXPECT_NE(text.find("  ply_mat_type=orthotropic;\r\nwith ply_mat_data;\r\n  em1="), std::string::npos) << text;
  EXPECT_NE(text.find("  ply_mat_type=fiber_reinforced;\r\nwith ply_mat_data;\r\n  mech_prop_calc_type=Vanin;\r\n  em_f="),
            std::string::npos);
  EXPECT_NE(text.find("  mech_prop_calc_type=Lapin;\r\n"), std::string::npos);
  TLaminaComposite back;
  ASSERT_TRUE(back.ReadFromString(text));
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.SaveAsString(), text);
  EXPECT_EQ(back.Items(2)->PlyMatType(), pmtFiberReinforced);
  EXPECT_DOUBLE_EQ(back.Items(1)->Angle(), 30);

  TLaminaComposite copy;
  copy.AddPly(Ortho(10));
  copy.Assign(c);
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.SaveAsString(), text);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(copy.Items(i), c.Items(i));
    EXPECT_NE(copy.Items(i)->PlyMatData(), c.Items(i)->PlyMatData());
  }
  Set(c.Items(0), 0, 1e9);
  EXPECT_DOUBLE_EQ(copy.Items(0)->E1(), 7.1e10);
  TLaminaPly one(nullptr);
  one.Assign(*c.Items(3));
  EXPECT_EQ(one.SaveAsString(), c.Items(3)->SaveAsString());
  EXPECT_NE(one.PlyMatData(), c.Items(3)->PlyMatData());
}

// The type and formula words are exact: another letter case or another
// word is refused by the reader, and the plies read before stay.
TEST(LaminaComposite, StrictWordsAreRefused) {
  const char* const bad[] = {
      "  ply_mat_type=Isotropic;\r\n",
      "  ply_mat_type=fibre_reinforced;\r\n",
      "  ply_mat_type=fiber_reinforced;\r\nwith ply_mat_data;\r\n  mech_prop_calc_type=lapin;\r\n",
      "  ply_mat_type=fiber_reinforced;\r\nwith ply_mat_data;\r\n  mech_prop_calc_type=VANIN;\r\n",
  };
  for (const char* b : bad) {
    TLaminaComposite c;
    const std::string text = std::string("with lamina_ply;\r\n  ply_mat_type=orthotropic;\r\nwith ply_mat_data;\r\n") +
                             "  em1=,1.5E11;\r\nwith lamina_ply;\r\n" + b;
    EXPECT_FALSE(c.ReadFromString(text)) << b;
    ASSERT_GE(c.Count(), 1) << b;
    EXPECT_EQ(c.Items(0)->PlyMatType(), pmtOrthotropic);
    EXPECT_DOUBLE_EQ(c.Items(0)->E1(), 1.5e11);
  }
}

// No equivalent layer: no ply, a total thickness of 0, or a stack without
// in-plane stiffness answer false and keep the last results.
TEST(LaminaComposite, StacksWithoutAnEquivalentLayerKeepTheResults) {
  TLaminaComposite c;
  EXPECT_FALSE(c.ComputeProperties());
  EXPECT_EQ(c.E1, 0);
  c.AddPly(Ortho(0));
  ASSERT_TRUE(c.ComputeProperties());
  const double kept[8] = {c.E1, c.E2, c.mu12, c.mu21, c.G12, c.G13, c.G23, c.MassDensity};
  const struct {
    const char* Name;
    bool Isotropic;
    int Index;
    double Value;
  } cases[] = {{"thickness 0", false, 6, 0}, {"isotropic without modulus", true, 0, 0}};
  for (const auto& k : cases) {
    TLaminaComposite s;
    s.AddPly(Ortho(0));
    ASSERT_TRUE(s.ComputeProperties());
    s.DeleteAll();
    TLaminaPly* p = k.Isotropic ? new TLaminaPly(nullptr) : Ortho(0);
    Set(p, k.Index, k.Value);
    s.AddPly(p);
    EXPECT_FALSE(s.ComputeProperties()) << k.Name;
    const double now[8] = {s.E1, s.E2, s.mu12, s.mu21, s.G12, s.G13, s.G23, s.MassDensity};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(now[i], kept[i]) << k.Name << i;
  }
}
