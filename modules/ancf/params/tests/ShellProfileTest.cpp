// The shell profile: the wall values along the profile (bisection,
// interpolation, the ends, items without length, an empty profile), the
// editing operations, the model text and ".srp" files (byte for byte), and
// the reading errors (a bad number, an unreadable curve, a point too many).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/ShellProfile.h"

using namespace zq;
using namespace zq::modules::ancf;
namespace fs = std::filesystem;

namespace {

// A profile of line nodes at (X[i], 0) with thickness H[i] and density
// 1000*H[i] (the other values follow the thickness too).
std::unique_ptr<TShellProfile> LineProfile(const std::vector<double>& X, const std::vector<double>& H) {
  auto p = std::make_unique<TShellProfile>(nullptr);
  for (size_t i = 0; i < X.size(); ++i) {
    auto* node = new curves::TLine(X[i], 0.0);
    p->SRProfile().Add(node);
    TShellPoint* pt = p->AddPoint(node);
    pt->h = H[i];
    pt->Density = 1000 * H[i];
    pt->E1 = 1e11 * H[i];
    pt->E2 = 2e11 * H[i];
    pt->mu1 = 0.1 * H[i];
    pt->G12 = 3e10 * H[i];
    pt->G1z = 4e10 * H[i];
  }
  return p;
}

std::string Saved(base::TReadWriteElement& E) {
  TStringList lines;
  E.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\r\n";
  return s;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Reads Text into E; the reader's code.
int ReadCode(base::TReadWriteElement& E, const std::string& Text) {
  auto r = base::TReadUtil::CreateFromString(Text);
  std::string s;
  E.ReadClassParameters(*r, s);
  return r->Err_Code;
}

struct TTempDir {
  fs::path Path = fs::temp_directory_path() / ("zq-srp-" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Path); }
  ~TTempDir() { fs::remove_all(Path); }
};

}  // namespace

// Items with (s1, s2) = (0, 0), (0, 1), (1, 2) and thicknesses 1, 2, 3:
// inside, the pair is found by bisection over s1 and the values run
// linearly from a = s1 of the lower point's item to b = s2 of the upper
// one's; outside, the end point on that side answers.
TEST(ShellProfile, PropertiesAlongTheProfile) {
  auto p = LineProfile({0, 1, 2}, {1, 2, 3});
  struct TCase {
    double S, H;
  } cases[] = {
      {0.5, 2 + 0.5 * (3 - 2) / 2.0},  // lo 1, hi 2, a 0, b 2
      {-1, 1},                         // before the first item: the first point
      {4, 3},                          // beyond the last: the last point
      {0, 2},                          // lo 1 (S >= s1 of item 1), at a
      {1.5, 2 + 1.5 * (3 - 2) / 2.0},
      {2, 3},
  };
  for (const TCase& c : cases) {
    TShellProperties r;
    ASSERT_TRUE(p->GetPropertiesBySCoord(c.S, r)) << c.S;
    EXPECT_DOUBLE_EQ(r.Th, c.H) << c.S;
    // Every value is interpolated the same way (each is the thickness
    // times its factor at the points).
    EXPECT_DOUBLE_EQ(r.Density, 1000 * c.H) << c.S;
    EXPECT_DOUBLE_EQ(r.E1, 1e11 * c.H) << c.S;
    EXPECT_DOUBLE_EQ(r.E2, 2e11 * c.H) << c.S;
    EXPECT_DOUBLE_EQ(r.mu1, 0.1 * c.H) << c.S;
    EXPECT_DOUBLE_EQ(r.G12, 3e10 * c.H) << c.S;
    EXPECT_DOUBLE_EQ(r.G1z, 4e10 * c.H) << c.S;
  }
  // The separate results give the same.
  double th = 0, e1 = 0, mu1 = 0, e2 = 0, g12 = 0, g1z = 0, ro = 0;
  ASSERT_TRUE(p->GetPropertiesBySCoord(0.5, th, e1, mu1, e2, g12, g1z, ro));
  EXPECT_DOUBLE_EQ(th, 2.25);
  EXPECT_DOUBLE_EQ(ro, 2250);
}

// Bracketing items that span no length (nodes on top of each other) have
// nothing to interpolate over: the lower point answers, and no value is
// NaN.
TEST(ShellProfile, ItemsWithoutLengthAnswerTheLowerPoint) {
  struct TCase {
    std::vector<double> X, H;
    double S, Expected;
  } cases[] = {
      {{0, 1, 1, 1}, {1, 2, 3, 4}, 1, 3},  // lo 2, hi 3: a = b = 1
      {{0, 0}, {5, 6}, 0, 5},              // two nodes at one place
      {{2, 2, 2}, {7, 8, 9}, 0, 8},        // a profile of no length at all
  };
  for (const TCase& c : cases) {
    auto p = LineProfile(c.X, c.H);
    TShellProperties r;
    ASSERT_TRUE(p->GetPropertiesBySCoord(c.S, r));
    EXPECT_EQ(r.Th, c.Expected) << c.X.size();
    for (double v : {r.Th, r.E1, r.E2, r.mu1, r.G12, r.G1z, r.Density}) EXPECT_TRUE(std::isfinite(v)) << c.X.size();
  }
}

// An empty profile has no values of its own: the material of the record
// that owns it, in force by its material type, and the caller's (the
// shell's) thickness; without a record the caller's values stay.
TEST(ShellProfile, EmptyProfileAnswersTheRecordsMaterial) {
  TShellProfile p(nullptr);
  TShellProperties r{0.02, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(p.GetPropertiesBySCoord(0.3, r));
  EXPECT_EQ(r.Th, 0.02);
  EXPECT_EQ(r.Density, 6);
  TShellRevANCFParam record(nullptr);
  ASSERT_TRUE(record.ReadFromString("with ancf_isotropic_material;\r\n  ro=,2700;\r\n  em=,7e10;\r\n  mu=,0.33;\r\n"
                                    "with ancf_orthotropic_material;\r\n  ro=,1500;\r\n  em1=,4e10;\r\n  em2=,1e10;\r\n"
                                    "  mu12=,0.25;\r\n  sm12=,5e9;\r\n  sm1z=,4e9;\r\n"));
  ASSERT_EQ(record.Profile()->Count(), 0);
  TShellProperties iso{0.015, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(record.Profile()->GetPropertiesBySCoord(0.3, iso));
  EXPECT_EQ(iso.Th, 0.015);
  EXPECT_EQ(iso.E1, 7e10);
  EXPECT_EQ(iso.E2, 7e10);
  EXPECT_EQ(iso.mu1, 0.33);
  EXPECT_DOUBLE_EQ(iso.G12, 7e10 * 0.5 / 1.33);
  EXPECT_DOUBLE_EQ(iso.G1z, 7e10 * 0.5 / 1.33);
  EXPECT_EQ(iso.Density, 2700);
  record.SetMaterialType(mtOrthotropic);
  TShellProperties ortho{0.015, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(record.Profile()->GetPropertiesBySCoord(0.3, ortho));
  EXPECT_EQ(ortho.Th, 0.015);
  EXPECT_EQ(ortho.E1, 4e10);
  EXPECT_EQ(ortho.E2, 1e10);
  EXPECT_EQ(ortho.mu1, 0.25);
  EXPECT_EQ(ortho.G12, 5e9);
  EXPECT_EQ(ortho.G1z, 4e9);
  EXPECT_EQ(ortho.Density, 1500);
}

TEST(ShellProfile, Editing) {
  TShellProfile p(nullptr);
  // A new point on an empty profile: a line node at (0, 0) and the defaults.
  TShellPoint* first = p.AddNewPoint();
  ASSERT_EQ(p.Count(), 1);
  ASSERT_EQ(p.SRProfile().Count(), 1);
  EXPECT_TRUE(p.SRProfile().GetItem(0)->Is<curves::TLine>());
  EXPECT_EQ(first->X(), 0);
  EXPECT_EQ(first->Y(), 0);
  EXPECT_EQ(first->Density, 7850);
  EXPECT_EQ(first->h, 0.01);
  EXPECT_EQ(first->E1, 2.1e11);
  EXPECT_EQ(first->E2, 2.1e11);
  EXPECT_EQ(first->mu1, 0.25);
  EXPECT_DOUBLE_EQ(first->G12, 8.4e10);
  EXPECT_DOUBLE_EQ(first->G1z, 8.4e10);
  // The next one 0.1 further in x and y, of the last node's kind, with the
  // previous point's values.
  first->h = 0.03;
  first->mu1 = 0.4;
  TShellPoint* second = p.AddNewPoint();
  ASSERT_EQ(p.Count(), 2);
  EXPECT_DOUBLE_EQ(second->X(), 0.1);
  EXPECT_DOUBLE_EQ(second->Y(), 0.1);
  EXPECT_EQ(second->h, 0.03);
  EXPECT_EQ(second->mu1, 0.4);
  EXPECT_EQ(second->CurveItem(), p.SRProfile().GetItem(1));
  second->h = 0.05;
  second->Density = 8000;
  // Inserting at 1: the midpoint of nodes 0 and 1 and the mean values.
  TShellPoint* mid = p.InsertPoint(1);
  ASSERT_EQ(p.Count(), 3);
  ASSERT_EQ(p.SRProfile().Count(), 3);
  EXPECT_EQ(p.IndexOf(mid), 1);
  EXPECT_EQ(mid->CurveItem(), p.SRProfile().GetItem(1));
  EXPECT_DOUBLE_EQ(mid->X(), 0.05);
  EXPECT_DOUBLE_EQ(mid->Y(), 0.05);
  EXPECT_DOUBLE_EQ(mid->h, 0.04);
  EXPECT_DOUBLE_EQ(mid->Density, (7850 + 8000) / 2.0);
  // Inserting at 0 duplicates the first point, position and values.
  TShellPoint* dup = p.InsertPoint(0);
  ASSERT_EQ(p.Count(), 4);
  EXPECT_EQ(p.Items(0), dup);
  EXPECT_EQ(p.Items(1), first);
  EXPECT_EQ(dup->X(), first->X());
  EXPECT_EQ(dup->Y(), first->Y());
  EXPECT_EQ(dup->h, first->h);
  EXPECT_EQ(dup->mu1, first->mu1);
  // Outside the points nothing happens.
  EXPECT_EQ(p.InsertPoint(4), nullptr);
  EXPECT_EQ(p.InsertPoint(-1), nullptr);
  p.DeletePoint(7);
  EXPECT_EQ(p.Count(), 4);
  // Deleting takes the point and its node.
  p.DeletePoint(2);
  ASSERT_EQ(p.Count(), 3);
  ASSERT_EQ(p.SRProfile().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.Items(i)->CurveItem(), p.SRProfile().GetItem(i));
  EXPECT_EQ(p.Items(2), second);
  // A copy has the same curve and values, bound to its own nodes.
  TShellProfile copy(nullptr);
  copy.AddNewPoint();
  copy.Assign(p);
  ASSERT_EQ(copy.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Items(i)->CurveItem(), copy.SRProfile().GetItem(i));
    EXPECT_EQ(copy.Items(i)->X(), p.Items(i)->X());
    EXPECT_EQ(copy.Items(i)->h, p.Items(i)->h);
    EXPECT_EQ(copy.Items(i)->Density, p.Items(i)->Density);
  }
  p.Clear();
  EXPECT_EQ(p.Count(), 0);
  EXPECT_EQ(p.SRProfile().Count(), 0);
}

// The text of a profile: the curve, then a "shell_point" section a point
// with its nine statements; read back it gives the same text.
TEST(ShellProfile, TextRoundTripsByteForByte) {
  auto p = LineProfile({0, 0.25, 0.5}, {0.01, 0.02, 0.015});
  p->Items(1)->mu1 = 0.123456789012345;
  p->Items(2)->Density = 1.0 / 3.0;
  const std::string text = Saved(*p);
  EXPECT_EQ(text.rfind("  sr_profile={\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("  };\r\nwith shell_point;\r\n  X=0;\r\n  Y=0;\r\n  h=0.01;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  mu1=0.123456789012345;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Density=0.333333333333333;\r\n"), std::string::npos) << text;
  TShellProfile q(nullptr);
  ASSERT_EQ(ReadCode(q, text), 0);
  ASSERT_EQ(q.Count(), 3);
  EXPECT_EQ(q.Items(1)->X(), 0.25);
  EXPECT_EQ(q.Items(2)->h, 0.015);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.Items(i)->CurveItem(), q.SRProfile().GetItem(i));
  EXPECT_EQ(Saved(q), text);
  // An empty profile reads back as empty.
  TShellProfile empty(nullptr);
  const std::string none = Saved(empty);
  ASSERT_EQ(ReadCode(q, none), 0);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(Saved(q), none);
}

TEST(ShellProfile, SrpFileRoundTripsByteForByte) {
  TTempDir dir;
  auto p = LineProfile({0, 0.1, 0.3, 0.35}, {0.01, 0.012, 0.02, 0.008});
  const std::string a = (dir.Path / "a.srp").string(), b = (dir.Path / "b.srp").string();
  ASSERT_TRUE(p->SaveToFile(a));
  TShellProfile q(nullptr);
  ASSERT_TRUE(q.ReadFromFile(a));
  EXPECT_EQ(q.Count(), 4);
  ASSERT_TRUE(q.SaveToFile(b));
  EXPECT_EQ(ReadAll(a), ReadAll(b));
  EXPECT_EQ(ReadAll(a), Saved(*p));
}

// Reading errors: a bad number in a point gives code 1; a curve text that
// cannot be read gives code 13 and the profile keeps its curve; a point
// with no node of its own is refused; from a file, the profile stays as it
// was.
TEST(ShellProfile, ReadingErrors) {
  auto good = LineProfile({0, 1}, {0.01, 0.02});
  const std::string text = Saved(*good);
  {
    TShellProfile q(nullptr);
    std::string bad = text;
    bad.replace(bad.find("h=0.02;"), 7, "h=0.0x2;");
    EXPECT_EQ(ReadCode(q, bad), 1);
  }
  {
    auto q = LineProfile({0, 2, 3}, {1, 2, 3});
    const std::string before = Saved(*q);
    EXPECT_EQ(ReadCode(*q, "sr_profile={ a b c };\r\n"), 13);
    EXPECT_EQ(Saved(*q), before);
  }
  {
    TShellProfile q(nullptr);
    EXPECT_EQ(ReadCode(q, text + "with shell_point;\r\n  h=1;\r\n"), base::rcElementRefused);
  }
  {
    TShellProfile q(nullptr);
    EXPECT_EQ(ReadCode(q, "sr_profile={\r\n    0\t0\r\n  };\r\n  thickness=1;\r\n"), base::rcBadStatement);
  }
  TTempDir dir;
  const fs::path f = dir.Path / "bad.srp";
  {
    std::ofstream o(f, std::ios::binary);
    o << "  sr_profile={ a b c };\r\n";
  }
  auto q = LineProfile({0, 2, 3}, {1, 2, 3});
  const std::string before = Saved(*q);
  EXPECT_FALSE(q->ReadFromFile(f.string()));
  EXPECT_EQ(Saved(*q), before);
  {
    std::ofstream o(f, std::ios::binary);
    o << text << "with shell_point;\r\n  h=1;\r\n";
  }
  EXPECT_FALSE(q->ReadFromFile(f.string()));
  EXPECT_EQ(Saved(*q), before);
}
