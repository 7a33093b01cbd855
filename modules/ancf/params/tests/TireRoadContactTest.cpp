// The tire-road contact: the check of the tread geometry (codes 1 to 4 and
// what they make of the geometry type), the contact test of ribs and of a
// repeated closed pattern against hand-drawn points, the tread height and
// the stiffnesses against E*a/t and E/(2(1 + mu))*a/t, the model text of
// the set and of the tire's record (byte for byte, read twice), and the
// reading errors (a count that is no integer, a list text that cannot be
// read, an unknown key) that keep what was there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireRoadContact.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

std::string Saved(base::TReadWriteElement& E) {
  TStringList lines;
  E.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\r\n";
  return s;
}

struct TReadResult {
  int Code = 0;
  std::string Next;  // the reader's next statement
};

TReadResult Read(base::TReadWriteElement& E, const std::string& Text) {
  auto r = base::TReadUtil::CreateFromString(Text);
  TReadResult res;
  std::string stop;
  E.ReadClassParameters(*r, stop);
  res.Code = r->Err_Code;
  if (!r->FlagEnd) res.Next = r->ReadNextStatement();
  return res;
}

// A continuum through the points, closed when asked.
curves::TCustomContinuum* AddContinuum(curves::TContinuumList& L, const std::vector<std::pair<double, double>>& P,
                                       bool Closed = false) {
  curves::TCustomContinuum* c = L.AddNew();
  for (const auto& [x, y] : P) c->Add(new curves::TLine(x, y));
  if (Closed) {
    c->Close();
    c->Refresh();  // the closing node takes the first node's place
  }
  return c;
}

void AddRib(TTireRoadContactParam& C, double Left, double Right) {
  AddContinuum(C.TreadGeometry, {{Left, 0}, {Right, 0}});
}

// The square 0.01 < rox < 0.03, -0.02 < roy < 0.02 as a closed contour.
void AddSquare(TTireRoadContactParam& C) {
  AddContinuum(C.TreadGeometry, {{0.01, -0.02}, {0.03, -0.02}, {0.03, 0.02}, {0.01, 0.02}}, true);
}

void SetItem(model::TCustomDataSet* Set, int Index, double Value) { Set->GetIdentifierData(Index)->SetValue(Value); }

}  // namespace

// A new set: its items, the two profile lines, no geometry (code 1, so no
// usable geometry: every point in contact, both stiffnesses 1e5), and the
// height 0.015 across the tire.
TEST(TireRoadContact, Defaults) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TTireRoadContactParam c(nullptr);
  EXPECT_EQ(c.TreadE(), 5e6);
  EXPECT_EQ(c.TreadMu(), 0.49);
  EXPECT_EQ(c.TreadShift(), 10);
  EXPECT_EQ(c.ContactDamping(), 100);
  EXPECT_EQ(c.FrictionFactorF0(), 0.7);
  EXPECT_EQ(c.FrictionFactorF(), 0.7);
  EXPECT_EQ(c.NContactX(), 1);
  EXPECT_EQ(c.NContactY(), 1);
  EXPECT_EQ(c.NTreadRepeat(), 0);
  const char* keys[] = {"tread_e", "tread_mu", "tread_shift", "d_cont", "f0_cont", "f_cont", "n_contx", "n_conty"};
  ASSERT_EQ(c.NIdents(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.GetIdentifierData(i)->SaveName, keys[i]);
  const char* names[] = {"Tread Young's modulus",   "Tread Poisson's ratio",   "Tread shift, mm",
                         "Contact damping",         "Static friction factor",  "Sliding friction factor",
                         "Contact points along x",  "Contact points along y"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.GetIdentifierData(i)->DisplayName, names[i]);
  ASSERT_EQ(c.TreadProfile.Count(), 2);
  for (int k = 0; k < 2; ++k) {
    curves::TCustomContinuum* line = c.TreadProfile.GetItem(k);
    ASSERT_EQ(line->Count(), 2);
    EXPECT_EQ(line->GetItem(0)->X(), -0.15);
    EXPECT_EQ(line->GetItem(1)->X(), 0.15);
    EXPECT_EQ(line->GetItem(0)->Y(), k == 0 ? 0 : 0.015);
    EXPECT_EQ(line->GetItem(1)->Y(), k == 0 ? 0 : 0.015);
  }
  EXPECT_EQ(c.TreadGeometry.Count(), 0);
  EXPECT_EQ(c.Verify(), 1);
  EXPECT_EQ(c.GeometryType(), tgtNone);
  for (double y : {-0.15, -0.1, -0.03, 0.0, 0.07, 0.15}) {
    EXPECT_NEAR(c.TreadHeight(y), 0.015, 1e-15) << y;
    EXPECT_EQ(c.NormalStiffness(2e-4, y), 1e5);
    EXPECT_EQ(c.TangentialStiffness(3e-3, y), 1e5);
    EXPECT_TRUE(c.IsContactPoint(0.3, y));
  }
}

// The codes of the check and the geometry type each gives.
TEST(TireRoadContact, VerifyCodesAndGeometryType) {
  using TBuild = void (*)(TTireRoadContactParam&);
  struct TCase {
    const char* Name;
    int Repeat;
    TBuild Build;
    int Code;
    TTireTreadGeometryType Type;
  } cases[] = {
      {"ribs, none", 0, [](TTireRoadContactParam&) {}, 1, tgtNone},
      {"one rib", 0, [](TTireRoadContactParam& c) { AddRib(c, -0.05, 0.05); }, 0, tgtCircular},
      {"rib of no width", 0, [](TTireRoadContactParam& c) { AddRib(c, 0.02, 0.02); }, 0, tgtCircular},
      {"two ribs", 0,
       [](TTireRoadContactParam& c) {
         AddRib(c, -0.1, -0.04);
         AddRib(c, 0.04, 0.1);
       },
       0, tgtCircular},
      {"rib of three nodes", 0,
       [](TTireRoadContactParam& c) { AddContinuum(c.TreadGeometry, {{-0.1, 0}, {0, 0}, {0.1, 0}}); }, 2, tgtNone},
      {"rib of one node", 0, [](TTireRoadContactParam& c) { AddContinuum(c.TreadGeometry, {{-0.1, 0}}); }, 2,
       tgtNone},
      {"rib right to left", 0, [](TTireRoadContactParam& c) { AddRib(c, 0.05, -0.05); }, 3, tgtNone},
      {"second rib right to left", 0,
       [](TTireRoadContactParam& c) {
         AddRib(c, -0.1, -0.04);
         AddRib(c, 0.1, 0.04);
       },
       3, tgtNone},
      {"ribs, a closed square", 0, [](TTireRoadContactParam& c) { AddSquare(c); }, 2, tgtNone},
      {"pattern, none", 12, [](TTireRoadContactParam&) {}, 1, tgtNone},
      {"pattern, open contour", 12,
       [](TTireRoadContactParam& c) { AddContinuum(c.TreadGeometry, {{0, 0}, {0.02, 0}, {0.02, 0.02}}); }, 2,
       tgtNone},
      {"pattern, closed square", 12, [](TTireRoadContactParam& c) { AddSquare(c); }, 0, tgtPeriodic},
      {"pattern, square and open contour", 12,
       [](TTireRoadContactParam& c) {
         AddSquare(c);
         AddRib(c, -0.05, 0.05);
       },
       2, tgtNone},
      {"negative repeat, closed square", -12, [](TTireRoadContactParam& c) { AddSquare(c); }, 4, tgtNone},
      {"negative repeat, none", -1, [](TTireRoadContactParam&) {}, 4, tgtNone},
  };
  for (const TCase& k : cases) {
    TTireRoadContactParam c(nullptr);
    c.SetNTreadRepeat(k.Repeat);
    k.Build(c);
    EXPECT_EQ(c.Verify(), k.Code) << k.Name;
    EXPECT_EQ(c.GeometryType(), k.Type) << k.Name;
    // Without a usable geometry every point touches with 1e5.
    c.SimulationStart();
    if (k.Type == tgtNone) {
      EXPECT_TRUE(c.IsContactPoint(0.5, 0.5)) << k.Name;
      EXPECT_EQ(c.NormalStiffness(1e-4, 0), 1e5) << k.Name;
      EXPECT_EQ(c.TangentialStiffness(1e-4, 0), 1e5) << k.Name;
      EXPECT_TRUE(c.IntervalLeft.empty()) << k.Name;
    } else {
      EXPECT_FALSE(c.IsContactPoint(0.5, 0.5)) << k.Name;
      EXPECT_NE(c.NormalStiffness(1e-4, 0), 1e5) << k.Name;
    }
  }
}

// Ribs: the intervals come at the start of a run; a rib's ends are in
// contact, 1e-12 beyond them not, whatever the position around the tire.
TEST(TireRoadContact, RibsTouchWithinTheirEnds) {
  TTireRoadContactParam c(nullptr);
  AddRib(c, -0.05, 0.05);
  AddRib(c, 0.08, 0.11);
  c.SimulationStart();
  EXPECT_TRUE(c.Enabled);  // its items are plain numbers
  ASSERT_EQ(c.IntervalLeft, (std::vector<double>{-0.05, 0.08}));
  ASSERT_EQ(c.IntervalRight, (std::vector<double>{0.05, 0.11}));
  struct TCase {
    double Roy;
    bool Touch;
  } cases[] = {
      {0.05, true},           {0.051, false},          {-0.05, true},  {-0.05 - 1e-12, false},
      {0.05 + 1e-12, false},  {0.0, true},             {0.065, false}, {0.08, true},
      {0.08 - 1e-12, false},  {0.11, true},            {0.11 + 1e-12, false},
      {0.095, true},          {-0.2, false},
  };
  for (const TCase& k : cases)
    for (double rox : {-1.0, 0.0, 0.37}) EXPECT_EQ(c.IsContactPoint(rox, k.Roy), k.Touch) << k.Roy << " " << rox;
  // A rib read after the start is not in the intervals until the next.
  AddRib(c, 0.12, 0.14);
  EXPECT_FALSE(c.IsContactPoint(0, 0.13));
  c.SimulationStart();
  EXPECT_TRUE(c.IsContactPoint(0, 0.13));
}

// A closed square repeated 12 times: a grid of points drawn by hand around
// it, inside where 0.01 < rox < 0.03 and -0.02 < roy < 0.02.
TEST(TireRoadContact, PeriodicPatternTouchesInsideItsContour) {
  TTireRoadContactParam c(nullptr);
  c.SetNTreadRepeat(12);
  AddSquare(c);
  ASSERT_TRUE(c.TreadGeometry.GetItem(0)->Closed());
  ASSERT_EQ(c.GeometryType(), tgtPeriodic);
  c.SimulationStart();
  EXPECT_TRUE(c.IntervalLeft.empty());
  const double rox[] = {0.0, 0.009, 0.011, 0.02, 0.029, 0.031, 0.05};
  const double roy[] = {-0.03, -0.021, -0.019, 0.0, 0.019, 0.021, 0.03};
  // Rows: roy; columns: rox.
  const bool inside[7][7] = {
      {false, false, false, false, false, false, false},  // -0.03
      {false, false, false, false, false, false, false},  // -0.021
      {false, false, true, true, true, false, false},     // -0.019
      {false, false, true, true, true, false, false},     // 0
      {false, false, true, true, true, false, false},     // 0.019
      {false, false, false, false, false, false, false},  // 0.021
      {false, false, false, false, false, false, false},  // 0.03
  };
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(c.IsContactPoint(rox[i], roy[j]), inside[j][i]) << rox[i] << ", " << roy[j];
  // A second contour: an L (non-convex) beside the square.
  AddContinuum(c.TreadGeometry, {{0.04, -0.02}, {0.06, -0.02}, {0.06, -0.01}, {0.05, -0.01}, {0.05, 0.02}, {0.04, 0.02}},
               true);
  ASSERT_EQ(c.GeometryType(), tgtPeriodic);
  EXPECT_TRUE(c.IsContactPoint(0.045, 0.01));
  EXPECT_TRUE(c.IsContactPoint(0.055, -0.015));
  EXPECT_FALSE(c.IsContactPoint(0.055, 0.01));  // the L's notch
  EXPECT_TRUE(c.IsContactPoint(0.02, 0.0));
  EXPECT_FALSE(c.IsContactPoint(0.035, 0.0));
}

// A negative repeat count would give the tire a negative tread pitch: the
// geometry is not usable, so every point touches with 1e5, as it does for
// a count read from the text.
TEST(TireRoadContact, NegativeRepeatIsNoUsableGeometry) {
  TTireRoadContactParam c(nullptr);
  AddSquare(c);
  ASSERT_EQ(Read(c, "n_tread_copy=-12;\r\n").Code, 0);
  EXPECT_EQ(c.NTreadRepeat(), -12);
  EXPECT_EQ(c.Verify(), 4);
  EXPECT_EQ(c.GeometryType(), tgtNone);
  c.SimulationStart();
  EXPECT_TRUE(c.IsContactPoint(0.5, 0.5));
  EXPECT_TRUE(c.IsContactPoint(0.02, 0.0));
  EXPECT_EQ(c.NormalStiffness(1e-4, 0), 1e5);
  EXPECT_EQ(c.TangentialStiffness(1e-4, 0), 1e5);
  ASSERT_EQ(Read(c, "n_tread_copy=12;\r\n").Code, 0);
  EXPECT_EQ(c.GeometryType(), tgtPeriodic);
}

// A tread whose outer surface rises linearly from 0.01 at -0.15 to 0.02 at
// 0.15 over a flat inner one: t(y) = 0.015 + y/30; the stiffnesses of a
// point of area a are E*a/t and E/(2(1 + mu))*a/t.
TEST(TireRoadContact, StiffnessesOfALinearTread) {
  TTireRoadContactParam c(nullptr);
  c.TreadProfile.Clear();
  AddContinuum(c.TreadProfile, {{-0.15, 0}, {0.15, 0}});
  AddContinuum(c.TreadProfile, {{-0.15, 0.01}, {0.15, 0.02}});
  AddRib(c, -0.2, 0.2);
  SetItem(&c, 0, 4e6);
  SetItem(&c, 1, 0.45);
  const double E = 4e6, mu = 0.45, a = 2.5e-4;
  for (double y : {-0.1, 0.0, 0.12}) {
    const double t = 0.015 + y / 30;
    EXPECT_NEAR(c.TreadHeight(y), t, 1e-12 * t) << y;
    const double kn = E * a / t, kt = E / (2 * (1 + mu)) * a / t;
    EXPECT_NEAR(c.NormalStiffness(a, y), kn, 1e-12 * kn) << y;
    EXPECT_NEAR(c.TangentialStiffness(a, y), kt, 1e-12 * kt) << y;
  }
  // Bound identifiers are what the stiffness reads.
  model::TZQMBSObject top;
  top.SetName("top");
  model::TIdentifier* e = top.IdentifierList->AddIdentifier("e_rubber", 6e6, true, model::posLast, "");
  top.IdentifierList->RefreshNumeric();
  c.GetIdentifierData(0)->SetIdentifier(e);
  EXPECT_NEAR(c.NormalStiffness(a, 0), 6e6 * a / 0.015, 1e-12 * 6e6 * a / 0.015);
  c.GetIdentifierData(0)->SetIdentifier(nullptr);
}

// An outer surface that dips below the inner one, or a profile that lacks a
// surface, gives the height 0.015.
TEST(TireRoadContact, HeightWhereTheProfileIsNotAboveItsInnerSurface) {
  TTireRoadContactParam c(nullptr);
  c.TreadProfile.Clear();
  AddContinuum(c.TreadProfile, {{-0.15, 0}, {0.15, 0}});
  // Outer: 0.02 at the shoulders, down to -0.01 in the middle.
  AddContinuum(c.TreadProfile, {{-0.15, 0.02}, {0, -0.01}, {0.15, 0.02}});
  EXPECT_NEAR(c.TreadHeight(-0.15), 0.02, 1e-15);
  EXPECT_NEAR(c.TreadHeight(-0.1), 0.01, 1e-15);  // 0.02 - 0.03/0.15*0.05
  EXPECT_EQ(c.TreadHeight(0.0), 0.015);          // -0.01
  EXPECT_EQ(c.TreadHeight(0.05), 0.015);         // 0.0 exactly: not positive
  EXPECT_EQ(c.TreadHeight(0.03), 0.015);         // below
  EXPECT_NEAR(c.TreadHeight(0.12), 0.014, 1e-15);
  c.TreadProfile.Delete(1);
  EXPECT_EQ(c.TreadHeight(0.0), 0.015);
  c.TreadProfile.Clear();
  EXPECT_EQ(c.TreadHeight(0.0), 0.015);
}

// The set's lines: the two lists in braces, the count, then the items; the
// skipped keys are read and dropped; the text reads back byte for byte.
TEST(TireRoadContact, LinesAndRoundTrip) {
  TTireRoadContactParam c(nullptr);
  const std::string fresh = Saved(c);
  EXPECT_EQ(fresh.rfind("  tread_profile={\r\n    -0.15\t0\tL\r\n    0.15\t0\tL\r\n    continuum\r\n", 0), 0u) << fresh;
  EXPECT_NE(fresh.find("  };\r\n  tread_geometry={\r\n  };\r\n  n_tread_copy=0;\r\n  tread_e=,5000000;\r\n"),
            std::string::npos)
      << fresh;
  EXPECT_EQ(fresh.substr(fresh.size() - 15), "  n_conty=,1;\r\n");

  c.SetNTreadRepeat(12);
  AddSquare(c);
  AddContinuum(c.TreadGeometry, {{0.04, -0.02}, {0.06, -0.02}, {0.05, 0.02}}, true);
  c.TreadProfile.GetItem(1)->GetItem(0)->SetY(0.012);
  for (int i = 0; i < 8; ++i) SetItem(&c, i, 1.5 + i);
  const std::string text = Saved(c);
  EXPECT_NE(text.find("  n_tread_copy=12;\r\n"), std::string::npos);
  TTireRoadContactParam d(nullptr);
  ASSERT_EQ(Read(d, text + "  k_cont=1e6;\r\n  n_tread_repeat=7;\r\n").Code, 0);
  EXPECT_EQ(Saved(d), text);
  EXPECT_EQ(d.NTreadRepeat(), 12);
  ASSERT_EQ(d.TreadGeometry.Count(), 2);
  EXPECT_TRUE(d.TreadGeometry.GetItem(1)->Closed());
  EXPECT_EQ(d.GeometryType(), tgtPeriodic);
  EXPECT_EQ(d.TreadProfile.GetItem(1)->GetItem(0)->Y(), 0.012);
  EXPECT_EQ(d.NContactX(), 8);  // 7.5 to the even neighbour
  EXPECT_EQ(d.NContactY(), 8);  // 8.5 to the even neighbour
  EXPECT_EQ(d.TreadE(), 1.5);
  // Read again: nothing changes.
  ASSERT_EQ(Read(d, text).Code, 0);
  EXPECT_EQ(Saved(d), text);
  // An empty geometry reads back empty.
  ASSERT_EQ(Read(d, fresh).Code, 0);
  EXPECT_EQ(Saved(d), fresh);
}

// Bad values keep what was there: a count that is no integer (code 1), a
// list text that cannot be read (the reader's code 13); the reading goes on
// after them. An unknown key is refused and ends the reading; what was read
// before it stays.
TEST(TireRoadContact, BadInputKeepsWhatWasThere) {
  struct TCase {
    const char* Bad;
    int Code;
  } cases[] = {
      {"n_tread_copy=1.5;", base::rcBadValue},
      {"n_tread_copy=twelve;", base::rcBadValue},
      {"n_tread_copy=;", base::rcBadValue},
      {"tread_profile={ 0.1 x y };", rcBadCurveText},
      {"tread_geometry={ x y };", rcBadCurveText},
      {"tread_geometry={ continuum closed\r\n };", rcBadCurveText},
      {"tread_width=0.2;", base::rcBadStatement},
  };
  for (const TCase& k : cases) {
    TTireRoadContactParam c(nullptr);
    c.SetNTreadRepeat(12);
    AddSquare(c);
    const std::string before = Saved(c);
    const TReadResult r = Read(c, std::string("  tread_e=,7e6;\r\n") + k.Bad + "\r\n  d_cont=,55;\r\n");
    EXPECT_EQ(r.Code, k.Code) << k.Bad;
    EXPECT_EQ(c.TreadE(), 7e6) << k.Bad;
    EXPECT_EQ(c.NTreadRepeat(), 12) << k.Bad;
    ASSERT_EQ(c.TreadGeometry.Count(), 1) << k.Bad;
    EXPECT_TRUE(c.TreadGeometry.GetItem(0)->Closed()) << k.Bad;
    EXPECT_EQ(c.TreadGeometry.GetItem(0)->Count(), 5) << k.Bad;
    ASSERT_EQ(c.TreadProfile.Count(), 2) << k.Bad;
    EXPECT_EQ(c.TreadProfile.GetItem(1)->GetItem(1)->Y(), 0.015) << k.Bad;
    // A bad value is taken and the reading goes on; a refused key ends it.
    EXPECT_EQ(c.ContactDamping(), k.Code == base::rcBadStatement ? 100 : 55) << k.Bad;
    SetItem(&c, 0, 5e6);
    SetItem(&c, 3, 100);
    EXPECT_EQ(Saved(c), before) << k.Bad;
  }
}

// The tire's record: the contact is its sixth section, the pass-throughs
// answer the contact's values, and the record with every section changed
// reads back byte for byte, also when read twice.
TEST(TireRoadContact, TireRecordRoundTripsWithItsSixSections) {
  TTireANCFParam a(nullptr);
  ASSERT_EQ(a.TireRoadContact()->OwnerPointer, &a);
  a.SetMaterialType(mtOrthotropic);
  a.SetFEGODiscr(3);
  a.SetIsVarPropertiesAlongPrf(true);
  for (model::TCustomDataSet* s : std::vector<model::TCustomDataSet*>{
           a.GeneralOptions(), a.IsotropicMaterial(), a.OrthotropicMaterial(), a.Constraints()})
    for (int i = 0; i < s->NIdents(); ++i) SetItem(s, i, 2.5 + i + 10 * s->NIdents());
  a.Profile()->AddNewPoint()->h = 0.02;
  a.Profile()->AddNewPoint()->Density = 1100;
  TTireRoadContactParam* c = a.TireRoadContact();
  c->SetNTreadRepeat(12);
  AddSquare(*c);
  for (int i = 0; i < 8; ++i) SetItem(c, i, 0.25 + i);
  EXPECT_EQ(a.DContact(), 3.25);
  EXPECT_EQ(a.F0Contact(), 4.25);
  EXPECT_EQ(a.FContact(), 5.25);
  EXPECT_EQ(a.NContactX(), 6);  // 6.25
  EXPECT_EQ(a.NContactY(), 7);  // 7.25
  c->SimulationStart();
  EXPECT_TRUE(a.IsContactPoint(0.02, 0.0));
  EXPECT_FALSE(a.IsContactPoint(0.0, 0.0));

  const std::string text = Saved(a);
  const char* sections[] = {"with ancf_general;\r\n",        "with ancf_isotropic_material;\r\n",
                            "with ancf_orthotropic_material;\r\n", "with ancf_constraints;\r\n",
                            "with ancf_shell_profile;\r\n",  "with ancf_tire_road_contact;\r\n"};
  size_t at = 0;
  for (const char* s : sections) {
    const size_t found = text.find(s);
    ASSERT_NE(found, std::string::npos) << s;
    EXPECT_GT(found, at) << s;
    at = found;
  }
  EXPECT_EQ(text.substr(at).rfind("with ancf_tire_road_contact;\r\n  tread_profile={\r\n", 0), 0u);

  TTireANCFParam b(nullptr);
  ASSERT_EQ(Read(b, text).Code, 0);
  EXPECT_EQ(Saved(b), text);
  ASSERT_EQ(Read(b, text).Code, 0);
  EXPECT_EQ(Saved(b), text);
  EXPECT_EQ(b.TireRoadContact()->NTreadRepeat(), 12);
  EXPECT_EQ(b.TireRoadContact()->GeometryType(), tgtPeriodic);
  EXPECT_EQ(b.Profile()->Count(), 2);
  EXPECT_EQ(b.DContact(), 3.25);
  // A shell record has no contact: its section ends the shell's record.
  TShellRevANCFParam s(nullptr);
  EXPECT_EQ(Read(s, "with ancf_tire_road_contact;\r\n  d_cont=,1;\r\n").Next, "with ancf_tire_road_contact");
}
