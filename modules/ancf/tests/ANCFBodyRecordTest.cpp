// The flexible body and its parameter record: the record of the body's
// kind, the body's record lines, the subdivision setter redrawing the body,
// and the material of the record reaching the element templates (the
// eigenfrequencies of a free four-node template scale with the square root
// of E / rho; an orthotropic set holding isotropic values gives the same
// matrices bit for bit).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// The first elastic circular frequency of the body's template after the
// record read Text and handed its material to the template.
double FirstElasticRoot(const std::string& Text) {
  TOneElementBody b;
  EXPECT_TRUE(b.Body.SimANCFParameters()->ReadFromString(Text)) << Text;
  b.Body.AssignTemplateMaterials();
  EXPECT_TRUE(b.T->Init()) << b.T->LastError;
  return b.T->cbOmega.empty() ? 0.0 : b.T->cbOmega[0];
}

std::string Material(const std::string& Ro, const std::string& Em) {
  return "with ancf_isotropic_material;\r\n  ro=," + Ro + ";\r\n  em=," + Em + ";\r\n  mu=,0.3;\r\n";
}

}  // namespace

TEST(ANCFBodyRecord, TheBodyMakesTheRecordOfItsKind) {
  TMessages texts;
  struct TCase {
    TANCFBodyType Kind;
    bool Shell;
    bool Tire;
  } cases[] = {{ancfPlate, false, false}, {ancfTriPlate, false, false}, {ancfCone, false, false},
               {ancfTorus, false, false}, {ancfSR, true, false},        {ancfTire, true, true}};
  for (const TCase& c : cases) {
    model::TZQMBSObject model(nullptr);
    auto* inp = new TANCFBody(&model);
    inp->SetName("Body");
    inp->SetANCFBodyType(c.Kind);
    TANCFBodyHost host;
    host.InpANCFBody = inp;
    {
      TPlateBody body(&host);
      TCustomANCFParam* r = body.SimANCFParameters();
      ASSERT_NE(r, nullptr);
      EXPECT_NE(dynamic_cast<TPlateANCFParam*>(r), nullptr) << int(c.Kind);
      EXPECT_EQ(dynamic_cast<TShellRevANCFParam*>(r) != nullptr, c.Shell) << int(c.Kind);
      EXPECT_EQ(dynamic_cast<TTireANCFParam*>(r) != nullptr, c.Tire) << int(c.Kind);
      EXPECT_EQ(r->OwnerPointer, static_cast<TObject*>(&body));
      // The record's lines follow the name line.
      TStringList lines;
      body.Save(lines);
      TStringList own;
      r->Save(own);
      ASSERT_EQ(lines.Count(), own.Count() + 2);
      EXPECT_EQ(lines[0], "with ancf_p;");
      EXPECT_EQ(lines[1], "  name=\"" + LowerCase(Trim(inp->FullName())) + "\";");
      for (int i = 0; i < own.Count(); ++i) EXPECT_EQ(lines[i + 2], own[i]);
    }
    delete inp;
  }
  // Without an input element: the plate record.
  TPlateBody free(nullptr);
  EXPECT_NE(dynamic_cast<TPlateANCFParam*>(free.SimANCFParameters()), nullptr);
  EXPECT_EQ(dynamic_cast<TShellRevANCFParam*>(free.SimANCFParameters()), nullptr);
}

// A changed subdivision redraws the body (its picture is recomputed); the
// same value does not.
TEST(ANCFBodyRecord, SubdivisionRedrawsTheBody) {
  TPlateBody body(nullptr);
  EXPECT_EQ(body.GetNGOStep(), 1);
  body.SimANCFParameters()->SetFEGODiscr(1);
  EXPECT_EQ(body.Drawn, 0);
  ASSERT_TRUE(body.SimANCFParameters()->ReadFromString("fe_discret=3;\r\n"));
  EXPECT_EQ(body.Drawn, 1);
  EXPECT_EQ(body.GetNGOStep(), 3);
  ASSERT_TRUE(body.SimANCFParameters()->ReadFromString("fe_discret=3;\r\n"));
  EXPECT_EQ(body.Drawn, 1);
}

// K and M of the template are linear in E and rho: doubling "em" in the
// read text scales every frequency by sqrt(2), doubling "ro" by 1/sqrt(2).
TEST(ANCFBodyRecord, TheRecordsMaterialReachesTheTemplates) {
  TMessages texts;
  {
    TOneElementBody b;
    ASSERT_TRUE(b.Body.SimANCFParameters()->ReadFromString(Material("7800", "2e11")));
    b.Body.AssignTemplateMaterials();
    EXPECT_EQ(b.T->E1, 2e11);
    EXPECT_EQ(b.T->E2, 2e11);
    EXPECT_EQ(b.T->mu1, 0.3);
    EXPECT_EQ(b.T->mu2, 0.3);
    EXPECT_DOUBLE_EQ(b.T->G12, 2e11 * 0.5 / 1.3);
    EXPECT_DOUBLE_EQ(b.T->G23, 2e11 * 0.5 / 1.3);
    EXPECT_EQ(b.T->Density, 7800);
  }
  const double base = FirstElasticRoot(Material("7800", "2e11"));
  ASSERT_GT(base, 0);
  const double stiffer = FirstElasticRoot(Material("7800", "4e11"));
  const double heavier = FirstElasticRoot(Material("15600", "2e11"));
  EXPECT_NEAR(stiffer / base, std::sqrt(2.0), 1e-10);
  EXPECT_NEAR(heavier / base, 1 / std::sqrt(2.0), 1e-10);
}

// The orthotropic set holding the isotropic values (em1 = em2 = em, mu12 =
// mu, both shear moduli the isotropic one) gives the isotropic template's
// matrices and frequencies bit for bit.
TEST(ANCFBodyRecord, OrthotropicSetWithIsotropicValuesGivesTheSameTemplate) {
  TMessages texts;
  TOneElementBody iso;
  ASSERT_TRUE(iso.Body.SimANCFParameters()->ReadFromString(Material("7800", "2e11")));
  iso.Body.AssignTemplateMaterials();
  ASSERT_TRUE(iso.T->Init());
  const double g = iso.Body.SimANCFParameters()->SModulus12();

  TOneElementBody ortho;
  TCustomANCFParam* r = ortho.Body.SimANCFParameters();
  r->SetMaterialType(mtOrthotropic);
  TOrthotropicMaterial* m = r->OrthotropicMaterial();
  const double values[6] = {7800, 2e11, 2e11, 0.3, g, g};
  for (int i = 0; i < 6; ++i) m->GetIdentifierData(i)->SetValue(values[i]);
  ortho.Body.AssignTemplateMaterials();
  ASSERT_TRUE(ortho.T->Init());

  EXPECT_EQ(Dense(ortho.T->Kqq).v, Dense(iso.T->Kqq).v);
  EXPECT_EQ(Dense(ortho.T->Mqq).v, Dense(iso.T->Mqq).v);
  EXPECT_EQ(ortho.T->Roots, iso.T->Roots);
  EXPECT_EQ(ortho.T->Mass, iso.T->Mass);
}
