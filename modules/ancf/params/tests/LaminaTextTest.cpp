// The texts of the lamina tables: the three number formats, the ply row of
// each material kind and the eight result lines of a cross-ply stack
// against its closed form.

#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "modules/ancf/params/LaminaCalc.h"
#include "modules/ancf/params/LaminaText.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

void Set(TLaminaPly* p, int Index, double Value) { p->PlyMatData()->GetIdentifierData(Index)->SetValue(Value); }

struct LaminaText : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
};

}  // namespace

TEST(LaminaTextFormats, ExponentFixedAndGeneral) {
  const struct {
    double Value;
    const char *Exp, *Fixed, *General;
  } cases[] = {
      // Exponent: 4 significant digits, the shortest signed exponent.
      // Fixed: rounded to 6 significant digits, then 5 decimals.
      // General: at most 7 digits, an exponent of at least 4 digits.
      {181e9, "1.810E+11", "1.81000E+11", "1.81E+0011"},
      {0.28, "2.800E-1", "0.28000", "0.28"},
      {0.123456789, "1.235E-1", "0.12346", "0.1234568"},
      {12.3456789, "1.235E+1", "12.34570", "12.34568"},
      {-7.17e9, "-7.170E+9", "-7.17000E+9", "-7.17E+0009"},
      {7850, "7.850E+3", "7850.00000", "7850"},
      {1.5e-5, "1.500E-5", "0.00002", "1.5E-0005"},
      {0, nullptr, "0.00000", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    if (c.Exp) EXPECT_EQ(LaminaExpText(c.Value), c.Exp);
    EXPECT_EQ(LaminaFixedText(c.Value), c.Fixed);
    EXPECT_EQ(LaminaGeneralText(c.Value), c.General);
  }
}

TEST_F(LaminaText, RowsOfTheThreeMaterials) {
  TLaminaComposite c;
  auto* iso = new TLaminaPly(nullptr);
  auto* ortho = new TLaminaPly(nullptr);
  ortho->SetPlyMatType(pmtOrthotropic);
  Set(ortho, 0, 181e9);
  Set(ortho, 1, 10.3e9);
  Set(ortho, 2, 0.28);
  Set(ortho, 3, 7.17e9);
  Set(ortho, 4, 3.5e9);
  Set(ortho, 7, 90);
  auto* fibre = new TLaminaPly(nullptr);
  fibre->SetPlyMatType(pmtFiberReinforced);
  c.AddPly(iso);
  c.AddPly(ortho);
  c.AddPly(fibre);
  const std::vector<std::string> captions = {"Слой", "Материал", "E1",        "E2",      "mu1",
                                             "G12",  "G23",      "Плотность", "Толщина", "Угол"};
  EXPECT_EQ(LaminaColumnCaptions(), captions);
  // Fibre defaults: E1 = Ef Vf + Em (1 - Vf) = 4.589e8, mu12 (Lapin) =
  // 0.3*0.35 + 0.49*0.65 = 0.4235, density 1100*0.35 + 600*0.65 = 775.
  const struct {
    TLaminaPly* Ply;
    std::vector<std::string> Row;
  } rows[] = {
      {iso,
       {"1", base::LocalisedStrings(4010), "2.100E+11", "=E1", "0.27000", "=0.5*E1/(1 + mu1)", "=G12", "7850", "0.002",
        "0"}},
      {ortho,
       {"2", base::LocalisedStrings(4011), "1.810E+11", "1.030E+10", "0.28000", "7.170E+9", "3.500E+9", "7850", "0.002",
        "90"}},
      {fibre,
       {"3", base::LocalisedStrings(4012), "4.589E+8", LaminaExpText(fibre->E2()), "0.42350", LaminaExpText(fibre->G12()),
        LaminaExpText(fibre->G23()), "775", "0.002", "0"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Row[0]);
    for (int col = 0; col < LaminaColumnCount; ++col) EXPECT_EQ(PlyCellText(c, r.Ply, col), r.Row[size_t(col)]) << col;
  }
  EXPECT_EQ(PlyCellText(c, nullptr, lcE1), "");
  EXPECT_NE(base::LocalisedStrings(4010), base::LocalisedStrings(4012));
}

TEST_F(LaminaText, ResultLinesOfACrossPlyStack) {
  // [0/90] of one orthotropic ply: Ex = Ey = Q - Q12^2/Q with
  // Q = (Q11 + Q22)/2 = 9.5991e10, mu12 = mu21 = Q12/Q = 0.0301516, the
  // shear moduli the ply's.
  TLaminaComposite c;
  for (double angle : {0.0, 90.0}) {
    auto* p = new TLaminaPly(nullptr);
    p->SetPlyMatType(pmtOrthotropic);
    Set(p, 0, 181e9);
    Set(p, 1, 10.3e9);
    Set(p, 2, 0.28);
    Set(p, 3, 7.17e9);
    Set(p, 4, 3.5e9);
    Set(p, 5, 1600);
    Set(p, 6, 0.001);
    Set(p, 7, angle);
    c.AddPly(p);
  }
  ASSERT_TRUE(c.ComputeProperties());
  const std::string E = base::LocalisedStrings(190019), mu = base::LocalisedStrings(2431),
                    G = base::LocalisedStrings(2432), ro = base::LocalisedStrings(2435);
  // G13 = G23 = (G13 + G23)/2 of the ply over the cross-ply.
  const std::vector<std::string> want = {E + " 1=9.599E+10",  E + " 2=9.599E+10",  mu + " 12=0.03015",
                                         mu + " 21=0.03015",  G + " 12=7.170E+9",  G + " 13=5.335E+9",
                                         G + " 23=5.335E+9", ro + "=1600"};
  EXPECT_EQ(LaminaResultLines(c), want);
}
