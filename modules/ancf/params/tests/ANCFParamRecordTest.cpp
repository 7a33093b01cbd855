// The parameter record of a flexible body: the sections each class owns,
// the model text (the order of the lines, Booleans written only when set,
// byte-for-byte round trips of every class with every section and bound
// identifiers), the reading rules (Booleans cleared first, exact words,
// refused keys with nothing read before lost, a foreign "with" line ending
// the record), the derived material and the graphic subdivision setter.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/params/ANCFParamRecord.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

std::vector<std::string> SavedLines(base::TReadWriteElement& E) {
  TStringList lines;
  E.Save(lines);
  std::vector<std::string> v;
  for (int i = 0; i < lines.Count(); ++i) v.push_back(lines[i]);
  return v;
}

std::string Saved(base::TReadWriteElement& E) {
  std::string s;
  for (const std::string& l : SavedLines(E)) s += l + "\r\n";
  return s;
}

struct TReadResult {
  int Code = 0;
  std::string Stop;  // the statement that ended the record
  std::string Next;  // the reader's next statement
};

TReadResult Read(base::TReadWriteElement& E, const std::string& Text) {
  auto r = base::TReadUtil::CreateFromString(Text);
  TReadResult res;
  E.ReadClassParameters(*r, res.Stop);
  res.Code = r->Err_Code;
  if (!r->FlagEnd) res.Next = r->ReadNextStatement();
  return res;
}

void SetItem(model::TCustomDataSet* Set, int Index, double Value) { Set->GetIdentifierData(Index)->SetValue(Value); }

// Every item of every set away from its default, the Booleans set.
void FillRecord(TCustomANCFParam& R) {
  R.SetPlateBeamForms(true);
  R.SetUseDrillingDOF(true);
  R.SetIsVarPropertiesAlongPrf(true);
  R.SetMaterialType(mtOrthotropic);
  R.SetFEGODiscr(4);
  for (model::TCustomDataSet* s : std::vector<model::TCustomDataSet*>{R.GeneralOptions(), R.IsotropicMaterial(),
                                                                      R.OrthotropicMaterial()})
    for (int i = 0; i < s->NIdents(); ++i) SetItem(s, i, 1.5 + i + 10 * s->NIdents());
  if (auto* p = dynamic_cast<TPlateANCFParam*>(&R))
    for (int i = 0; i < 4; ++i) SetItem(p->Constraints(), i, 2.25 * (i + 1));
  if (auto* s = dynamic_cast<TShellRevANCFParam*>(&R)) {
    s->Profile()->AddNewPoint()->h = 0.02;
    s->Profile()->AddNewPoint()->E1 = 1.25e11;
    s->Profile()->AddNewPoint()->Density = 2700;
  }
}

struct TFakeBody : TObject, IANCFParamOwner {
  int Rebuilt = 0;
  void RebuildPicture() override { ++Rebuilt; }
};

using TFactory = std::function<std::unique_ptr<TCustomANCFParam>()>;

const std::vector<std::pair<const char*, TFactory>>& Classes() {
  static const std::vector<std::pair<const char*, TFactory>> c = {
      {"custom", [] { return std::make_unique<TCustomANCFParam>(nullptr); }},
      {"plate", [] { return std::make_unique<TPlateANCFParam>(nullptr); }},
      {"shell", [] { return std::make_unique<TShellRevANCFParam>(nullptr); }},
  };
  return c;
}

}  // namespace

// The lines of a record with the defaults: the own statements, then the
// sections in the order of the table, each with its items' statements.
TEST(ANCFParamRecord, DefaultLinesInTheirOrder) {
  TShellRevANCFParam r(nullptr);
  std::vector<std::string> expected = {"  material_type=isotropic;", "  fe_discret=1;", "with ancf_general;"};
  auto items = [&expected](model::TCustomDataSet* s) {
    for (int i = 0; i < s->NIdents(); ++i) expected.push_back("  " + s->GetIdentifierData(i)->GetSaveData());
  };
  items(r.GeneralOptions());
  expected.push_back("with ancf_isotropic_material;");
  items(r.IsotropicMaterial());
  expected.push_back("with ancf_orthotropic_material;");
  items(r.OrthotropicMaterial());
  expected.push_back("with ancf_constraints;");
  items(r.Constraints());
  expected.push_back("with ancf_shell_profile;");
  expected.push_back("  sr_profile={\r\n  };");
  EXPECT_EQ(SavedLines(r), expected);
  EXPECT_EQ(expected[3], "  beta=,0;");
  EXPECT_EQ(expected[4], "  dratio=,3;");
  // Each class has the sections it adds and those of its parents.
  EXPECT_EQ(Saved(*Classes()[0].second()).find("ancf_constraints"), std::string::npos);
  EXPECT_NE(Saved(*Classes()[1].second()).find("with ancf_constraints;"), std::string::npos);
  EXPECT_EQ(Saved(*Classes()[1].second()).find("ancf_shell_profile"), std::string::npos);
}

// Every class with every section away from its defaults and the Booleans
// set writes a text that reads back into a record writing the same text;
// so does one with the Booleans false, which then writes none of them.
TEST(ANCFParamRecord, EveryClassRoundTripsByteForByte) {
  for (const auto& [name, make] : Classes()) {
    std::unique_ptr<TCustomANCFParam> a = make();
    FillRecord(*a);
    const std::string text = Saved(*a);
    EXPECT_EQ(text.rfind("  beam_forms=true;\r\n  use_drilling_dof=true;\r\n  material_type=orthotropic;\r\n"
                         "  var_properties_along_prf=true;\r\n  fe_discret=4;\r\nwith ancf_general;\r\n",
                         0),
              0u)
        << name << "\n"
        << text;
    std::unique_ptr<TCustomANCFParam> b = make();
    ASSERT_EQ(Read(*b, text).Code, 0) << name;
    EXPECT_EQ(Saved(*b), text) << name;
    EXPECT_TRUE(b->PlateBeamForms());
    EXPECT_TRUE(b->UseDrillingDOF());
    EXPECT_TRUE(b->IsVarPropertiesAlongPrf());
    EXPECT_EQ(b->MaterialType(), mtOrthotropic);
    EXPECT_EQ(b->FEGODiscr(), 4);
    EXPECT_EQ(b->GeneralOptions()->PsiStiffFactor(), a->GeneralOptions()->PsiStiffFactor());
    // The Booleans false: not written, and read back false into a record
    // whose flags were true.
    a->SetPlateBeamForms(false);
    a->SetUseDrillingDOF(false);
    a->SetIsVarPropertiesAlongPrf(false);
    a->SetMaterialType(mtIsotropic);
    const std::string plain = Saved(*a);
    EXPECT_EQ(plain.find("beam_forms"), std::string::npos);
    EXPECT_EQ(plain.find("use_drilling_dof"), std::string::npos);
    EXPECT_EQ(plain.find("var_properties_along_prf"), std::string::npos);
    ASSERT_EQ(Read(*b, plain).Code, 0) << name;
    EXPECT_FALSE(b->PlateBeamForms()) << name;
    EXPECT_FALSE(b->UseDrillingDOF()) << name;
    EXPECT_EQ(b->MaterialType(), mtIsotropic);
    EXPECT_EQ(Saved(*b), plain) << name;
  }
}

// A shell record empties its profile and switches the properties along it
// off before it reads.
TEST(ANCFParamRecord, ShellRecordClearsItsProfileBeforeReading) {
  TShellRevANCFParam r(nullptr);
  FillRecord(r);
  ASSERT_EQ(Read(r, "  material_type=isotropic;\r\n  fe_discret=2;\r\n").Code, 0);
  EXPECT_EQ(r.Profile()->Count(), 0);
  EXPECT_EQ(r.Profile()->SRProfile().Count(), 0);
  EXPECT_FALSE(r.IsVarPropertiesAlongPrf());
  EXPECT_EQ(r.FEGODiscr(), 2);
  // A Boolean is true only for "true".
  struct TCase {
    const char* Value;
    bool Expected;
  } cases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"1", false}, {"yes", false}, {"false", false}};
  for (const TCase& c : cases) {
    ASSERT_EQ(Read(r, std::string("beam_forms=") + c.Value + ";\r\nuse_drilling_dof=" + c.Value +
                          ";\r\nvar_properties_along_prf=" + c.Value + ";\r\n")
                  .Code,
              0);
    EXPECT_EQ(r.PlateBeamForms(), c.Expected) << c.Value;
    EXPECT_EQ(r.UseDrillingDOF(), c.Expected) << c.Value;
    EXPECT_EQ(r.IsVarPropertiesAlongPrf(), c.Expected) << c.Value;
  }
}

// Statements the record refuses end the reading with the reader's code;
// what was read before stays. A bad number is taken with code 1 and the
// reading goes on.
TEST(ANCFParamRecord, RefusedStatementsKeepWhatWasRead) {
  struct TCase {
    const char* Bad;
    int Code;
  } cases[] = {
      {"material_type=Isotropic;", base::rcBadStatement},
      {"material_type=ORTHOTROPIC;", base::rcBadStatement},
      {"material_type=steel;", base::rcBadStatement},
      {"thickness=0.01;", base::rcBadStatement},
      {"fe_discret=2.5;", base::rcBadValue},
  };
  for (const TCase& c : cases) {
    TPlateANCFParam s(nullptr);
    const TReadResult own =
        Read(s, std::string("  material_type=orthotropic;\r\n  fe_discret=3;\r\n") + c.Bad + "\r\n  fe_discret=9;\r\n");
    EXPECT_EQ(own.Code, c.Code) << c.Bad;
    EXPECT_EQ(s.MaterialType(), mtOrthotropic) << c.Bad;
    EXPECT_EQ(s.FEGODiscr(), c.Code == base::rcBadValue ? 9 : 3) << c.Bad;
  }
}

// A "with" line of a section the record does not have ends the record and
// goes back to the reader; the sections read before it keep their values.
TEST(ANCFParamRecord, ForeignSectionEndsTheRecord) {
  TPlateANCFParam r(nullptr);
  const TReadResult res = Read(r,
                               "  fe_discret=6;\r\nwith ancf_isotropic_material;\r\n  em=,1e11;\r\n"
                               "with histogramwindow;\r\n  left=3;\r\n");
  EXPECT_EQ(res.Code, 0);
  EXPECT_EQ(res.Next, "with histogramwindow");
  EXPECT_EQ(r.FEGODiscr(), 6);
  EXPECT_EQ(r.IsotropicMaterial()->YoungsModulus(), 1e11);
  // A plate record has no profile: the shell's section ends it as well.
  TPlateANCFParam p(nullptr);
  EXPECT_EQ(Read(p, "with ancf_shell_profile;\r\n  sr_profile={ };\r\n").Next, "with ancf_shell_profile");
}

// The material in force and what follows from it.
TEST(ANCFParamRecord, DerivedMaterial) {
  TCustomANCFParam r(nullptr);
  EXPECT_EQ(r.Density(), 7850);
  EXPECT_EQ(r.EModulus(), 2.1e11);
  EXPECT_EQ(r.EModulus2(), 2.1e11);
  EXPECT_EQ(r.PoissonRatio(), 0.27);
  EXPECT_DOUBLE_EQ(r.PoissonRatio2(), 0.27);
  EXPECT_DOUBLE_EQ(r.SModulus12(), 2.1e11 * 0.5 / 1.27);
  EXPECT_DOUBLE_EQ(r.SModulus1z(), 2.1e11 * 0.5 / 1.27);
  // The orthotropic set in force: its own values; PoissonRatio2 of (2e11,
  // 1e11, 0.3) is 0.15.
  ASSERT_EQ(Read(r, "material_type=orthotropic;\r\nwith ancf_orthotropic_material;\r\n  ro=,2700;\r\n"
                    "  em1=,2e11;\r\n  em2=,1e11;\r\n  mu12=,0.3;\r\n  sm12=,4e10;\r\n  sm1z=,3e10;\r\n")
                .Code,
            0);
  EXPECT_EQ(r.Density(), 2700);
  EXPECT_EQ(r.EModulus(), 2e11);
  EXPECT_EQ(r.EModulus2(), 1e11);
  EXPECT_EQ(r.PoissonRatio(), 0.3);
  EXPECT_DOUBLE_EQ(r.PoissonRatio2(), 0.15);
  EXPECT_EQ(r.SModulus12(), 4e10);
  EXPECT_EQ(r.SModulus1z(), 3e10);
  // Back to isotropic: the isotropic set answers again.
  r.SetMaterialType(mtIsotropic);
  EXPECT_EQ(r.Density(), 7850);
  // The general options pass through.
  ASSERT_EQ(Read(r, "with ancf_general;\r\n  beta=,0.002;\r\n  dratio=,4;\r\n  pressure=,1e5;\r\n"
                    "  i_error=,1e-9;\r\n  fict_freq=,1000;\r\n  psi_stiff=,0.2;\r\n")
                .Code,
            0);
  EXPECT_EQ(r.BDiss(), 0.002);
  EXPECT_DOUBLE_EQ(r.DissRatio(), 0.04);
  EXPECT_EQ(r.Pressure(), 1e5);
  EXPECT_EQ(r.InternalError(), 1e-9);
  EXPECT_EQ(r.FictFreq(), 1000);
  EXPECT_EQ(r.PsiStiff(), 0.2);
  // The locking factors of a plate record.
  TPlateANCFParam p(nullptr);
  ASSERT_EQ(Read(p, "with ancf_constraints;\r\n  klocking=,1;\r\n  kalocking=,2;\r\n  dlocking=,3;\r\n"
                    "  dalocking=,4;\r\n")
                .Code,
            0);
  EXPECT_EQ(p.KLocking(), 1);
  EXPECT_EQ(p.KALocking(), 2);
  EXPECT_EQ(p.DLocking(), 3);
  EXPECT_EQ(p.DALocking(), 4);
}

// A changed subdivision rebuilds the owning body's picture; the same value
// does not; a negative one is stored as 0.
TEST(ANCFParamRecord, SubdivisionSetterRebuildsThePicture) {
  TFakeBody body;
  TPlateANCFParam r(&body);
  EXPECT_EQ(r.FEGODiscr(), 1);
  r.SetFEGODiscr(1);
  EXPECT_EQ(body.Rebuilt, 0);
  r.SetFEGODiscr(3);
  EXPECT_EQ(body.Rebuilt, 1);
  ASSERT_EQ(Read(r, "fe_discret=3;\r\n").Code, 0);
  EXPECT_EQ(body.Rebuilt, 1);
  ASSERT_EQ(Read(r, "fe_discret=-2;\r\n").Code, 0);
  EXPECT_EQ(r.FEGODiscr(), 0);
  EXPECT_EQ(body.Rebuilt, 2);
  r.SetFEGODiscr(-5);
  EXPECT_EQ(body.Rebuilt, 2);
  // An owner that is no body: stored, nothing else.
  TObject other;
  TPlateANCFParam q(&other);
  q.SetFEGODiscr(5);
  EXPECT_EQ(q.FEGODiscr(), 5);
}

// Items bound to model identifiers are written with the identifier's name
// and read back bound.
TEST(ANCFParamRecord, BoundIdentifiersRoundTrip) {
  model::TZQMBSObject top;
  top.SetName("top");
  top.SetSimGlobalIndex(1);
  model::TIdentifier* e = top.IdentifierList->AddIdentifier("e_steel", 2e11, true, model::posLast, "");
  model::TIdentifier* p = top.IdentifierList->AddIdentifier("p_in", 2.5e5, true, model::posLast, "");
  top.IdentifierList->RefreshNumeric();
  const model::TSimulationDataServices old = model::SimulationDataServices;
  model::SimulationDataServices.ModelObject = [&] { return static_cast<model::TZQCustomObject*>(&top); };
  model::SimulationDataServices.SubsystemModel = [&](int) { return static_cast<model::TZQCustomObject*>(&top); };
  {
    TShellRevANCFParam a(nullptr);
    a.IsotropicMaterial()->GetIdentifierData(1)->SetIdentifier(e);
    a.IsotropicMaterial()->GetIdentifierData(1)->SetValue(2e11);
    a.GeneralOptions()->GetIdentifierData(2)->SetIdentifier(p);
    a.GeneralOptions()->GetIdentifierData(2)->SetValue(2.5e5);
    const std::string text = Saved(a);
    EXPECT_NE(text.find("  em=e_steel,"), std::string::npos) << text;
    EXPECT_NE(text.find("  pressure=p_in,"), std::string::npos) << text;
    TShellRevANCFParam b(nullptr);
    ASSERT_EQ(Read(b, text).Code, 0);
    EXPECT_EQ(b.IsotropicMaterial()->GetIdentifierData(1)->Identifier(), e);
    EXPECT_EQ(b.GeneralOptions()->GetIdentifierData(2)->Identifier(), p);
    EXPECT_EQ(Saved(b), text);
    EXPECT_EQ(b.EModulus(), 2e11);
    EXPECT_EQ(b.Pressure(), 2.5e5);
  }
  model::SimulationDataServices = old;
}
