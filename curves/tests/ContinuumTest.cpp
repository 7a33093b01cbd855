#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/CommaLocale.h"
#include "curves/Geometry.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::curves;

namespace {

// Records every change notification.
class TRecordingContinuum : public TCustomContinuum {
 public:
  void Changed(uint8_t Flags, TCurve* Curve) override { Calls.push_back(Flags); }
  std::vector<int> Calls;
};

std::string Canonical(const std::string& Text) {
  TCustomContinuum c;
  EXPECT_TRUE(c.ReadFromString(Text)) << Text;
  return c.AsString();
}

}  // namespace

TEST(Continuum, TextRoundTripsByteForByte) {
  // Texts as the writer leaves them (4 blanks of indent): reading and
  // writing again gives the same bytes.
  const char* texts[] = {
      // lines, open, at stream start: no header
      "    0\t0\tL\r\n    10\t0\tL\r\n    10\t5\tL\r\n",
      // closed, with a corner and an arc closing the contour
      "    continuum closed\r\n    0\t0\tL\r\n    10\t0\tL\r\n    10\t5\tedge\tL\r\n    0\t0\tC\r\n",
      // y(x) splines between lines, with a parameter
      "    continuum param=2.5\r\n    0\t0\tL\r\n    1\t1\tS\r\n    2\t0\tS\r\n    3\t1\tS\r\n    4\t4\tL\r\n",
      // parametric splines, markers and tags
      "    0\t0\tM=0\tL\r\n    1\t1\tS2\r\n    2\t0\tN=3\tS2\r\n    3\t1\tedge\tM=2\tN=-4\tS2\r\n",
      // B-splines between lines
      "    -1\t0\tL\r\n    0\t0\tL\r\n    1\t1\tB\r\n    2\t0\tB\r\n    3\t0\tL\r\n    4\t1.5\tB\r\n",
      // a full circle
      "    continuum closed\r\n    0.5\t-0.25\tC\r\n    3\t0\tC\r\n",
      // a fillet already in place, a run of arcs, a closed spline contour
      "    0\t0\tL\r\n    8\t0\tL\r\n    10\t2\tC\r\n    10\t9\tL\r\n",
      "    continuum closed\r\n    0\t0\tS2\r\n    4\t0\tS2\r\n    4\t3\tS2\r\n    0\t0\tS2\r\n",
      // symbolic nodes, long and tiny numbers
      "    \"a+b\"\t0.123456789012\tL\r\n    \"2*h\"\t\"h/2\"\tedge\tC\r\n    1E20\t-1.25E-7\tL\r\n",
      "    continuum closed param=-1E-5\r\n    0\t0\tL\r\n    1\t0\tL\r\n    1\t1\tL\r\n    0\t0\tL\r\n",
  };
  for (const char* t : texts) {
    EXPECT_EQ(Canonical(t), t);
    EXPECT_EQ(Canonical(Canonical(t)), t);
  }
  // Without the indent the writer keeps the same lines.
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("0 0\n1 2 edge M=3 N=4 C\n3 3\n"));
  std::string s;
  ASSERT_TRUE(c.WriteToString(s, 0));
  EXPECT_EQ(s, "0\t0\tL\r\n1\t2\tedge\tM=3\tN=4\tC\r\n3\t3\tL\r\n");
  TCustomContinuum copy;
  ASSERT_TRUE(copy.ReadFromString("continuum param=2.5\n9 9\n8 8\n"));
  copy.Assign(c);  // the copy takes c's parameter 0 as well
  EXPECT_EQ(copy.AsString(), c.AsString());
  EXPECT_EQ(copy.Parameter(), 0);
}

TEST(Continuum, ReadingNodesAndHeaders) {
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("1 2 edge M=3 N=4 C\n5 6\n"));
  ASSERT_EQ(c.Count(), 2);
  TCurve* n = c.GetItem(0);
  EXPECT_TRUE(n->Is<TCircle>());
  EXPECT_EQ(n->X(), 1);
  EXPECT_EQ(n->Y(), 2);
  EXPECT_FALSE(n->Smooth());
  EXPECT_EQ(n->Marked, 3);
  EXPECT_EQ(n->Tag, 4);
  TCurve* m = c.GetItem(1);
  EXPECT_TRUE(m->Is<TLine>());
  EXPECT_TRUE(m->Smooth());
  EXPECT_EQ(m->Marked, -1);
  EXPECT_EQ(m->Tag, 1);

  ASSERT_TRUE(c.ReadFromString("continuum closed param=2.5\n0 0\n1 0\n1 1\n0 0\n"));
  EXPECT_TRUE(c.Closed());
  EXPECT_EQ(c.Parameter(), 2.5);
  EXPECT_EQ(c.Count(), 4);
  EXPECT_FALSE(c.ReadFromString("continuum closed param 2.5\n0 0\n1 0\n"));
  EXPECT_FALSE(c.ReadFromString("polyline\n0 0\n1 0\n"));
  EXPECT_EQ(c.Count(), 0);
  EXPECT_FALSE(c.ReadFromString(""));
  EXPECT_EQ(c.Count(), 0);
  EXPECT_FALSE(c.ReadFromString("continuum closed"));  // no nodes

  // An expression in quotes loses its blanks and is symbolic.
  ASSERT_TRUE(c.ReadFromString("\"a + b\" 2\n\"x-1\" \"2*len\" S2\n"));
  EXPECT_EQ(c.GetItem(0)->SymbolicX(), "a+b");
  EXPECT_TRUE(c.GetItem(0)->SymbolicXValue);
  EXPECT_EQ(c.GetItem(0)->X(), 0);
  EXPECT_FALSE(c.GetItem(0)->SymbolicYValue);
  EXPECT_EQ(c.GetItem(1)->SymbolicY(), "2*len");
  EXPECT_TRUE(c.Symbolic());

  // A continuum stored in braces inside the model text; a Cyrillic name.
  ASSERT_TRUE(c.ReadFromString("{ continuum\n 0 0\n \"\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0\" 1 }"));
  EXPECT_EQ(c.GetItem(1)->SymbolicX(), "\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0");

  // A bad number skips its group and reading goes on at the current token.
  ASSERT_TRUE(c.ReadFromString("continuum param=x 0 0\n1 1\n"));
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Parameter(), 0);
  // A symbol after the nodes ends the continuum there.
  ASSERT_TRUE(c.ReadFromString("0 0\n1 1 M=x\n2 2\n"));
  EXPECT_EQ(c.Count(), 1);
}

TEST(Continuum, TwoContinuaInOneStream) {
  TCustomContinuum a, b;
  ASSERT_TRUE(a.ReadFromString("0 0\n1 1\n"));
  ASSERT_TRUE(b.ReadFromString("continuum closed\n5 5\n6 5\n6 6\n5 5\n"));
  TStringStream s;
  ASSERT_TRUE(a.WriteToStream(s, 0));
  ASSERT_TRUE(b.WriteToStream(s, 2));  // after other text: with its header
  std::string text = s.DataString();
  EXPECT_EQ(text.substr(0, 8), "0\t0\tL\r\n1");
  EXPECT_NE(text.find("  continuum closed\r\n"), std::string::npos);

  s.SetPosition(0);
  TCustomContinuum r1, r2;
  ASSERT_TRUE(r1.ReadFromStream(s));
  EXPECT_EQ(r1.Count(), 2);
  EXPECT_EQ(size_t(s.Position()), text.find("continuum"));
  ASSERT_TRUE(r2.ReadFromStream(s));
  EXPECT_TRUE(r2.Closed());
  EXPECT_EQ(r2.Count(), 4);
  EXPECT_EQ(r2.AsString(), b.AsString());

  TCustomContinuum empty;
  TStringStream e;
  EXPECT_TRUE(empty.WriteToStream(e, 0));
  EXPECT_EQ(e.DataString(), "");
  EXPECT_EQ(empty.AsString(), "");
}

TEST(Continuum, ClosedContoursAndOrientation) {
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("continuum closed\n0 0\n4 0\n4 3\n0 0\n"));
  c.Last()->SetX(1);
  c.Last()->SetY(1);
  c.Refresh();
  EXPECT_EQ(c.Last()->X(), 0);  // the last node takes the first node's place
  EXPECT_EQ(c.Last()->Y(), 0);
  EXPECT_FALSE(c.Clockwise());
  c.SetClockwise(true);
  EXPECT_TRUE(c.Clockwise());
  c.GetItem(2)->SetX(5);
  c.Refresh();
  EXPECT_TRUE(c.Clockwise());  // a predefined orientation stays

  // Removing nodes until two remain opens the contour.
  c.Delete(3);
  EXPECT_TRUE(c.Closed());
  c.Delete(2);
  EXPECT_FALSE(c.Closed());
  EXPECT_EQ(c.Count(), 2);

  // Fewer than three distinct nodes, not a full circle: orientation unknown.
  TCustomContinuum two;
  ASSERT_TRUE(two.ReadFromString("0 0\n1 1\n"));
  EXPECT_TRUE(two.Clockwise());
  TCustomContinuum cw;
  ASSERT_TRUE(cw.ReadFromString("0 0\n0 1\n1 1\n1 0\n"));
  EXPECT_TRUE(cw.Clockwise());

  // The section integrals of the chords give the contour's area.
  TCustomContinuum sq;
  ASSERT_TRUE(sq.ReadFromString("continuum closed\n0 0\n3 0\n3 2\n0 2\n0 0\n"));
  double F = 0;
  for (int k = 1; k < sq.Count(); ++k) {
    double dF, dSx, dSy, dJx, dJy, dJxy;
    sq.GetItem(k)->SectionParams(dF, dSx, dSy, dJx, dJy, dJxy);
    F += dF;
  }
  EXPECT_DOUBLE_EQ(F, 6);
}

TEST(Continuum, NormalsAndClosedSplineContours) {
  // Normals point out of a counter-clockwise contour, and out of a
  // clockwise one too.
  for (const char* text : {"continuum closed\n0 0\n2 0\n2 2\n0 2\n0 0\n", "continuum closed\n0 0\n0 2\n2 2\n2 0\n0 0\n"}) {
    TCustomContinuum c;
    ASSERT_TRUE(c.ReadFromString(text));
    for (int k = 1; k < c.Count(); ++k) {
      TCurve* seg = c.GetItem(k);
      double nx, ny, x, y;
      double s = (seg->Par1() + seg->Par2()) / 2;
      seg->GetNormal(s, nx, ny);
      ASSERT_TRUE(seg->GetDerivation(0, s, x, y));
      EXPECT_NEAR(std::hypot(nx, ny), 1, 1e-12);
      EXPECT_GT((x - 1) * nx + (y - 1) * ny, 0) << text << " " << k;  // away from the centre (1, 1)
    }
  }
  // A closed contour of parametric splines joins smoothly at its closing
  // node: the chord across it sets both end tangents.
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("continuum closed\n0 0 S2\n4 0 S2\n4 3 S2\n0 3 S2\n0 0 S2\n"));
  TCurve* first = c.GetItem(1);
  TCurve* last = c.Last();
  double x0, y0, x1, y1, t0x, t0y, t1x, t1y;
  ASSERT_TRUE(first->GetDerivation(0, first->Par1(), x0, y0));
  ASSERT_TRUE(last->GetDerivation(0, last->Par2(), x1, y1));
  ASSERT_TRUE(first->GetDerivation(1, first->Par1(), t0x, t0y));
  ASSERT_TRUE(last->GetDerivation(1, last->Par2(), t1x, t1y));
  EXPECT_NEAR(x0, x1, 1e-12);
  EXPECT_NEAR(y0, y1, 1e-12);
  EXPECT_NEAR(t0x, t1x, 1e-12);
  EXPECT_NEAR(t0y, t1y, 1e-12);
  EXPECT_FALSE(c.Clockwise());
}

// A contour marked closed whose text does not repeat its first node gets the
// closing node: the side back to the first node belongs to it. A text that
// repeats the node (as the program writes it) reads and writes back as it
// stands.
TEST(Continuum, ClosedTextWithoutItsClosingNode) {
  const struct {
    const char* Text;
    int Count;
    double Area;  // by the shoelace formula of the distinct corners
  } cases[] = {
      {"continuum closed\n0 0\n3 0\n3 2\n0 2\n", 5, 6},
      {"continuum closed\n0 0\n3 0\n3 2\n0 2\n0 0\n", 5, 6},
      {"continuum closed\n0 0\n4 0\n4 3\n1 1\n", 5, 6.5},
      {"continuum closed\n0 0 edge\n3 0\n3 2\n0 2\n", 5, 6},
      // the same expression text in the first and last place: a repeat
      {"continuum closed\n\"a\" 0\n3 0\n3 2\n\"a\" 0\n", 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TCustomContinuum k;
    ASSERT_TRUE(k.ReadFromString(c.Text));
    EXPECT_TRUE(k.Closed());
    ASSERT_EQ(k.Count(), c.Count);
    EXPECT_EQ(k.Last()->X(), k.First()->X());
    EXPECT_EQ(k.Last()->Y(), k.First()->Y());
    EXPECT_EQ(k.Last()->SymbolicX(), k.First()->SymbolicX());
    EXPECT_EQ(k.Last()->Smooth(), k.First()->Smooth());
    double F = 0;
    for (int i = 1; i < k.Count(); ++i) {
      double dF, dSx, dSy, dJx, dJy, dJxy;
      k.GetItem(i)->SectionParams(dF, dSx, dSy, dJx, dJy, dJxy);
      F += dF;
    }
    EXPECT_NEAR(std::fabs(F), c.Area, 1e-12);
    // What is written reads back to the same text.
    TCustomContinuum again;
    ASSERT_TRUE(again.ReadFromString(k.AsString()));
    EXPECT_EQ(again.AsString(), k.AsString());
  }
  // The program's own text of a closed contour stays byte for byte.
  const std::string stored =
      "    continuum closed\r\n    0\t0\tL\r\n    3\t0\tL\r\n    3\t2\tL\r\n    0\t0\tL\r\n";
  TCustomContinuum k;
  ASSERT_TRUE(k.ReadFromString(stored));
  EXPECT_EQ(k.AsString(), stored);
}

// A closed contour of parametric splines is one periodic spline: on 12
// points of a circle of radius r the curvature at every node, the closing
// one included, is the same, and it tends to 1/r as the points get more
// (the error of a cubic spline on equal chords falls as h^2).
TEST(Continuum, ClosedSplineContourIsPeriodic) {
  const double r = 2;
  double lastError = 0;
  for (int n : {12, 24, 48}) {
    SCOPED_TRACE(n);
    std::string text = "continuum closed\n";
    for (int i = 0; i <= n; ++i) {
      const double phi = 2 * M_PI * (i % n) / n;
      char line[80];
      std::snprintf(line, sizeof line, "%.17g %.17g S2\n", r * std::cos(phi), r * std::sin(phi));
      text += line;
    }
    TCustomContinuum c;
    ASSERT_TRUE(c.ReadFromString(text));
    ASSERT_EQ(c.Count(), n + 1);
    c.Refresh();
    const double length = c.Last()->SEnd;
    const double k0 = c.GetCurvatureByArcCoordinate(0);
    for (int i = 0; i <= n; ++i) {
      const double S = i == 0 ? 0 : c.GetItem(i)->SEnd;
      EXPECT_NEAR(c.GetCurvatureByArcCoordinate(S), k0, 1e-9) << "node " << i;
      // just before and just after the node: the curvature runs on
      if (i > 0) {
        EXPECT_NEAR(c.GetCurvatureByArcCoordinate(S - 1e-9 * length), k0, 1e-6) << "node " << i;
      }
      if (i < n) {
        EXPECT_NEAR(c.GetCurvatureByArcCoordinate(S + 1e-9 * length), k0, 1e-6) << "node " << i;
      }
    }
    // Slope and position join at the closing node.
    TCurve* first = c.GetItem(1);
    TCurve* last = c.Last();
    double x0, y0, x1, y1, t0x, t0y, t1x, t1y;
    ASSERT_TRUE(first->GetDerivation(1, first->Par1(), t0x, t0y));
    ASSERT_TRUE(last->GetDerivation(1, last->Par2(), t1x, t1y));
    ASSERT_TRUE(first->GetDerivation(0, first->Par1(), x0, y0));
    ASSERT_TRUE(last->GetDerivation(0, last->Par2(), x1, y1));
    EXPECT_NEAR(x0, x1, 1e-12);
    EXPECT_NEAR(y0, y1, 1e-12);
    EXPECT_NEAR(t0x, t1x, 1e-12);
    EXPECT_NEAR(t0y, t1y, 1e-12);
    const double error = std::fabs(std::fabs(k0) - 1 / r);
    EXPECT_LT(error, 0.03 / r);
    if (lastError > 0) {
      EXPECT_NEAR(lastError / error, 4, 0.5);
    }
    lastError = error;
  }
}

TEST(Continuum, BookkeepingAfterRefresh) {
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("0 0\n3 4\n3 4.5 S2\n5 6 S2\n8 6\n"));
  c.Refresh();
  EXPECT_FALSE(c.Modified());
  double path = 0;
  for (int k = 0; k < c.Count(); ++k) {
    TCurve* n = c.GetItem(k);
    EXPECT_EQ(n->NodeIndex(), k);
    path += n->Par2() - n->Par1();
    EXPECT_NEAR(n->Path(), path, 1e-12);
    if (k >= 1) {
      EXPECT_EQ(n->SStart, c.GetItem(k - 1)->SEnd);
      EXPECT_NEAR(n->SEnd, n->SStart + n->LocalLength, 1e-12);
    } else {
      EXPECT_EQ(n->SEnd, 0);
    }
  }
  EXPECT_EQ(c.GetItem(1)->LocalLength, 5);
  // More chords measure a curved segment more closely.
  double coarse = c.GetItem(3)->LocalLength;
  c.NPointforLength = 200;
  c.SetModified(true);
  c.Refresh();
  EXPECT_GE(c.GetItem(3)->LocalLength, coarse);
  EXPECT_NEAR(c.GetItem(3)->LocalLength, coarse, 1e-2);

  // Exchange keeps indices equal to positions, without a change.
  c.Exchange(1, 2);
  EXPECT_EQ(c.GetItem(1)->NodeIndex(), 1);
  EXPECT_EQ(c.GetItem(2)->NodeIndex(), 2);
  EXPECT_FALSE(c.Modified());
}

TEST(Continuum, ChangeNotifications) {
  TRecordingContinuum c;
  c.Add(new TLine(0.0, 0.0));
  c.Add(new TLine(1.0, 0.0));
  EXPECT_EQ(c.Calls, (std::vector<int>{60, 60}));
  c.Calls.clear();
  c.GetItem(1)->SetX(2);
  c.GetItem(1)->SetY(3);
  c.GetItem(1)->SetX(2);  // unchanged: nothing
  c.GetItem(1)->SetSmooth(false);
  c.SetClosed(true);
  c.SetParameter(4);
  EXPECT_EQ(c.Calls, (std::vector<int>{4, 8, 32, 1, 2}));

  c.Calls.clear();
  c.BeginUpdate();
  c.BeginUpdate();
  c.GetItem(0)->SetX(7);
  c.Add(new TLine(9.0, 9.0));
  c.EndUpdate();
  EXPECT_TRUE(c.Calls.empty());
  c.EndUpdate();
  EXPECT_EQ(c.Calls, (std::vector<int>{0}));
  c.EndUpdate();  // without a matching BeginUpdate
  EXPECT_EQ(c.GetUpdateLevel(), 0);

  // A node destroyed on its own leaves its continuum.
  c.Calls.clear();
  TCurve* last = c.Last();
  c.Extract(last);
  EXPECT_EQ(last->Continuum(), nullptr);
  delete last;
  TCurve* mid = c.GetItem(1);
  delete mid;
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.GetItem(0)->NodeIndex(), 0);
  EXPECT_EQ(c.Calls, (std::vector<int>{60, 1, 60}));  // two nodes left: no longer closed

  c.Clear2();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_FALSE(c.Closed());
}

TEST(Continuum, BrokenTextsEndTheReading) {
  TCustomContinuum c;
  // An unterminated string: the reader stops with an error, it does not loop.
  EXPECT_FALSE(c.ReadFromString("0 0\n1 1 '\n2 2\n"));
  EXPECT_FALSE(c.ReadFromString("'"));
  EXPECT_FALSE(c.ReadFromString("0 0 M='x"));
  // Random bytes never crash or hang the reader.
  std::mt19937 gen(17);
  const char alphabet[] = "0123456789.-+eE \t\r\n\"'#$=MNCLSB{}edgeclosedparamcontinuum";
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2), len(0, 60);
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    for (size_t k = len(gen); k > 0; --k) t += alphabet[pick(gen)];
    TCustomContinuum r;
    r.ReadFromString(t);
    std::string w = r.AsString();
    if (r.Count() > 0) {
      TCustomContinuum again;
      again.ReadFromString(w);
    }
  }
}

TEST(Continuum, NumbersIgnoreTheLocaleAndAnyThreadMayRead) {
  const std::string text = "    continuum param=0.25\r\n    1.5\t-2.75\tL\r\n    3.125\t4E-7\tS2\r\n";
  {
    TCommaLocale comma;
    EXPECT_EQ(Canonical(text), text);
  }
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        TCustomContinuum c;
        if (!c.ReadFromString(text) || c.AsString() != text) ++bad;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(Continuum, Files) {
  std::string dir = TempDirectory();
  std::string path = dir + "zq_continuum_test.txt";
  TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("0 0\n1 1 C\n2 0\n"));
  ASSERT_TRUE(c.WriteToFile(path, false));
  EXPECT_EQ(ReadFileBytes(path), c.AsString());
  TCustomContinuum r;
  ASSERT_TRUE(r.ReadFromFile(path));
  EXPECT_EQ(r.AsString(), c.AsString());
  ASSERT_TRUE(c.WriteToFile(path, true));
  EXPECT_EQ(ReadFileBytes(path), c.AsString() + c.AsString());
  DeleteFile(path);
  EXPECT_FALSE(r.ReadFromFile(path));
  EXPECT_FALSE(c.WriteToFile(dir + "no/such/folder/x.txt", false));
}
