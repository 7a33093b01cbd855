/*
 * Checks the ballast particle statistics: the text they save and load, the random particle states
 * drawn from them, and the two-way histograms of weights they hold. The tests build an object in
 * memory or read one from a string or a temporary file, then compare its fields, its saved text or
 * long runs of draws with worked figures. Draws take their numbers from the global RandSeed, so
 * the tests that count draws set it first to be repeatable. Refusals are observed through a
 * message handler that a test puts in place before it loads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ReadUtil.h"
#include "modules/ballast/BallastStatistic.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Random.h"

using namespace zq;
using namespace zq::modules::ballast;

namespace {

// Each test passes a name of its own, so the files do not collide, and removes the file at its
// end.
std::string TempFile(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("ballast_stat_" + Name)).string();
}

// Binary mode keeps CR LF as it is on disk, which the byte comparison needs. A file that cannot be
// opened gives an empty string.
std::string FileBytes(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode again, so that the "\r\n" of the tests' texts reaches the disk unchanged. The stream
// closes on return, so the file is complete before a test loads it.
void WriteFile(const std::string& Name, const std::string& Text) {
  std::ofstream out(Name, std::ios::binary);
  out << Text;
}

// Collects the messages shown while it lives.
struct TMessages {
  std::vector<platform::TMessageRequest> Shown;
  platform::TMessageHandler Old;
  // The handler holds the address of this object, so the object must stay where it is while the
  // handler is installed. It answers mrOk at once, and no dialog waits for a user.
  TMessages() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r);
      return platform::TMessageAnswer{platform::mrOk};
    });
  }
  // Puts back the handler found at construction. Collectors that overlap must therefore end in the
  // reverse of the order in which they began, as scopes do.
  ~TMessages() { platform::SetMessageHandler(Old); }
};

// Chi-squared statistic of observed counts against expected shares.
double ChiSquared(const std::vector<int>& Counts, const std::vector<double>& Shares) {
  // Shares are relative weights and need not sum to 1, since each is divided by their total.
  double total = 0, s = 0, n = 0;
  for (double w : Shares) total += w;
  for (int c : Counts) n += c;
  for (size_t i = 0; i < Counts.size(); ++i) {
    // With 100000 draws and shares {1, 3} the expected counts are 25000 and 75000. A share must be
    // above zero, or the division by e fails, and there must be at least as many shares as counts.
    const double e = n * Shares[i] / total;
    s += (Counts[i] - e) * (Counts[i] - e) / e;
  }
  return s;
}

}  // namespace

// The sample of a new one-variant object, as the statistics file is
// documented (UTF-8 here; the file holds it in code page 1251 with CR LF).
const char* const NewObjectSample[] = {
    "bst",
    "$ Статистические параметры частиц",
    "  numofvertices={",
    "    3, 1, ",
    "   };",
    "  densities={",
    "    7800, 0, ",
    "   };",
    "  $ для 3-угольников",
    "    irregularity=0; ",
    "    convexity = true;",
    "    iscircle = false;",
    "    overalldimension={",
    "      1 |",
    "     };",
    "    rx={",
    "      0.1, 1, ",
    "     };",
    "    ry={",
    "      0.1, 1, ",
    "     };",
};

TEST(BallastStatistic, NewObjectSavesTheSampleByteForByte) {
  std::string expected;
  // Every line, the last one too, ends with CR LF. "bst" with its line end takes 5 bytes and "$ "
  // two more, so the first Cyrillic letter is at index 7.
  for (const char* line : NewObjectSample) expected += Utf8ToAnsi(line, 1251) + "\r\n";
  // The "С" of "Статистические" is 0xD1 in code page 1251.
  ASSERT_EQ(uint8_t(expected[7]), 0xD1);
  const std::string name = TempFile("new.bst");
  TBallastStatistic s;
  s.SaveToFile(name);
  EXPECT_EQ(FileBytes(name), expected);
  std::filesystem::remove(name);
}

// Variant 1 gets figures with long fractions and two changed flags, while variant 0 keeps most of
// its initial values, so both kinds pass through the file.
TEST(BallastStatistic, SavedAndLoadedKeepsEveryFigureWithinSinglePrecision) {
  TBallastStatistic s(2);
  s.SetNumOfVerticies(1, 5);
  s.SetNumOfVerticiesFrecuencies(0, 0.3);
  s.SetNumOfVerticiesFrecuencies(1, 2.7);
  s.Densities.SetValues(1, 2650.5);
  T2DHistogram& h = s.GetOverallDimensions(1);
  h.SetCountX(3);
  h.SetCountY(2);
  for (int i = 0; i < 3; ++i) h.SetX(i, 0.02 * (i + 1) + 1e-7);
  for (int j = 0; j < 2; ++j) h.SetY(j, 0.035 * (j + 1));
  // The cells run from 0.1 + 1/3 = 0.4333... to 0.6 + 1/3 = 0.9333.... A third has no finite
  // decimal form, so a writer that keeps too few digits would show here.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) h.SetFrequencies(i, j, 0.1 * (1 + i + 3 * j) + 1.0 / 3.0);
  h.Irregularity = 0.123456789;
  h.Convexity = false;
  h.IsCircle = true;
  const std::string name = TempFile("roundtrip.bst");
  s.SaveToFile(name);

  // The reading object begins with one variant, so the load has to grow it to the two of the file.
  TBallastStatistic r;
  r.LoadFromFile(name);
  ASSERT_EQ(r.NumOfNumOfVerticies(), 2);
  // The tolerance is absolute up to 1 and relative above it: 1e-6 for 0.3, but about 0.00265 for
  // 2650.5.
  auto near6 = [](double a, double b) { EXPECT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(b))) << b; };
  for (int k = 0; k < 2; ++k) {
    near6(r.GetNumOfVerticies(k), s.GetNumOfVerticies(k));
    near6(r.GetNumOfVerticiesFrecuencies(k), s.GetNumOfVerticiesFrecuencies(k));
    near6(r.Densities.GetValues(k), s.Densities.GetValues(k));
    const T2DHistogram& a = r.GetOverallDimensions(k);
    const T2DHistogram& b = s.GetOverallDimensions(k);
    // The sizes are asserted first because the loops below run to b's sizes while they index a.
    ASSERT_EQ(a.CountX(), b.CountX());
    ASSERT_EQ(a.CountY(), b.CountY());
    near6(a.Irregularity, b.Irregularity);
    EXPECT_EQ(a.Convexity, b.Convexity);
    EXPECT_EQ(a.IsCircle, b.IsCircle);
    for (int j = 0; j < b.CountY(); ++j)
      for (int i = 0; i < b.CountX(); ++i) near6(a.GetFrequencies(i, j), b.GetFrequencies(i, j));
    for (int i = 0; i < b.CountX(); ++i) near6(a.GetX(i), b.GetX(i));
    for (int j = 0; j < b.CountY(); ++j) near6(a.GetY(j), b.GetY(j));
  }
  // A loaded value passes through single precision.
  EXPECT_EQ(r.GetNumOfVerticiesFrecuencies(0), double(0.3f));
  std::filesystem::remove(name);
}

// With a total weight of zero there is nothing to choose by, yet the draw must still give a whole
// variant. The vertex counts 4, 5 and 6 tell which one it was.
TEST(BallastStatistic, DrawWithAllSharesZeroGivesTheFirstVariant) {
  TBallastStatistic s(3);
  for (int k = 0; k < 3; ++k) {
    s.SetNumOfVerticies(k, 4 + k);
    s.SetNumOfVerticiesFrecuencies(k, 0);
  }
  RandSeed = 7;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(s.GetRandStatState().n, 4);
}

TEST(BallastStatistic, VariantsAreDrawnByTheirShares) {
  TBallastStatistic s(2);
  s.SetNumOfVerticies(0, 4);
  s.SetNumOfVerticies(1, 6);
  s.SetNumOfVerticiesFrecuencies(0, 1);
  s.SetNumOfVerticiesFrecuencies(1, 3);
  // Only variant 1 has this density, so the check in the loop shows that vertex count and density
  // come from the same variant.
  s.Densities.SetValues(1, 2000);
  // A fixed seed makes the counts the same in every run, so the 0.1 % chance of exceeding the
  // limit cannot make the test fail now and then.
  RandSeed = 2024;
  std::vector<int> counts(2);
  for (int i = 0; i < 100000; ++i) {
    const TStatState st = s.GetRandStatState();
    ASSERT_TRUE(st.n == 4 || st.n == 6);
    // The comparison serves as the index: 0 for 4 vertices, 1 for 6.
    ++counts[st.n == 6];
    if (st.n == 6) {
      ASSERT_EQ(st.Density, 2000);
    }
  }
  // 1 degree of freedom: 10.83 is the 0.1 % point.
  EXPECT_LT(ChiSquared(counts, {1, 3}), 10.83);
}

// Each half gives one axis three classes and leaves the other with a single one, so the cell
// weights are also the weights of the classes on the tested axis.
TEST(BallastStatistic, SizeClassesAreDrawnByTheirCellWeights) {
  TBallastStatistic s(1);
  T2DHistogram& h = s.GetOverallDimensions(0);
  h.SetCountX(3);
  const double wx[] = {1, 2, 5};
  for (int i = 0; i < 3; ++i) {
    h.SetX(i, 0.1 * (i + 1));
    h.SetFrequencies(i, 0, wx[i]);
  }
  h.SetY(0, 0.7);
  RandSeed = 99;
  std::vector<int> cx(3);
  for (int n = 0; n < 100000; ++n) {
    const TStatState st = s.GetRandStatState();
    ASSERT_EQ(st.Ry, 0.7);
    // The sizes 0.1, 0.2 and 0.3 times 10 are 1, 2 and 3, which gives the indices 0 to 2. Rounding
    // is needed because 0.1 * 3 is not exactly 0.3 in binary, and cutting off the fraction could
    // pick the wrong class.
    ++cx[size_t(std::lround(st.Rx * 10) - 1)];
  }
  // 2 degrees of freedom: 13.82 is the 0.1 % point.
  EXPECT_LT(ChiSquared(cx, {1, 2, 5}), 13.82);

  // The same check along the other axis. The seed is not set again, so these draws continue from
  // the generator state that the first half left.
  TBallastStatistic t(1);
  T2DHistogram& g = t.GetOverallDimensions(0);
  g.SetCountY(3);
  const double wy[] = {4, 1, 1};
  for (int j = 0; j < 3; ++j) {
    g.SetY(j, 0.2 * (j + 1));
    g.SetFrequencies(0, j, wy[j]);
  }
  g.SetX(0, 0.05);
  std::vector<int> cy(3);
  for (int n = 0; n < 100000; ++n) {
    const TStatState st = t.GetRandStatState();
    ASSERT_EQ(st.Rx, 0.05);
    // The sizes are steps of 0.2, so times 5 they give 1, 2 and 3.
    ++cy[size_t(std::lround(st.Ry * 5) - 1)];
  }
  EXPECT_LT(ChiSquared(cy, {4, 1, 1}), 13.82);
}

// The two halves are chosen to tell the rounding rules apart: 4.5 goes down to 4 and 5.5 goes up
// to 6, while rounding halves upward would give 5 and 6.
TEST(BallastStatistic, DrawGivesTheVariantsFlagsAndRoundsTheVertexCountToEven) {
  TBallastStatistic s(1);
  s.SetNumOfVerticies(0, 4.5);
  T2DHistogram& h = s.GetOverallDimensions(0);
  h.Irregularity = 0.4;
  h.Convexity = false;
  h.IsCircle = true;
  const TStatState st = s.GetRandStatState();
  EXPECT_EQ(st.n, 4);
  EXPECT_EQ(st.Irregularity, 0.4);
  EXPECT_FALSE(st.Convexity);
  EXPECT_TRUE(st.IsCircle);
  EXPECT_EQ(st.Density, 7800);
  s.SetNumOfVerticies(0, 5.5);
  EXPECT_EQ(s.GetRandStatState().n, 6);
}

TEST(BallastStatistic, DrawRecomputesTheXMarginalOfTheVariant) {
  TBallastStatistic s(1);
  T2DHistogram& h = s.GetOverallDimensions(0);
  h.SetCountX(2);
  h.SetCountY(2);
  // Together with the 1 that a new histogram has in cell (0, 0), the columns now sum to 1 and 3.
  h.SetFrequencies(1, 1, 3);
  // Writing to X directly goes past the cells, so these weights no longer agree with the column
  // sums until a draw recomputes them.
  h.X.SetFrequencies(0, 100);  // stale weights
  h.X.SetFrequencies(1, 100);
  // Called for its side effect on h.X; the state it returns is not needed.
  s.GetRandStatState();
  EXPECT_EQ(h.X.GetFrequencies(0), 1);  // cell (0, 0) of a new histogram
  EXPECT_EQ(h.X.GetFrequencies(1), 3);
}

TEST(T2DHistogram, CellChangesMoveTheMarginalsByTheirDifference) {
  T2DHistogram h(2, 2);
  EXPECT_EQ(h.GetFrequencies(0, 0), 1);
  EXPECT_EQ(h.X.GetFrequencies(0), 1);
  EXPECT_EQ(h.Y.GetFrequencies(0), 1);
  h.SetFrequencies(1, 0, 2);
  h.SetFrequencies(1, 1, 5);
  // Lowering the cell from 2 to 0.5 takes 1.5 off both of its marginals: column 1 goes from 2 + 5
  // = 7 to 5.5, and row 0 from 1 + 2 = 3 to 1.5. Row 1 keeps its 5.
  h.SetFrequencies(1, 0, 0.5);
  EXPECT_EQ(h.X.GetFrequencies(1), 5.5);
  EXPECT_EQ(h.Y.GetFrequencies(0), 1.5);
  EXPECT_EQ(h.Y.GetFrequencies(1), 5);
  EXPECT_EQ(h.GetCounts(0), 2);
  // There are two axes, 0 and 1. An index past them gives a count of 0 and a null pointer instead
  // of a failure.
  EXPECT_EQ(h.GetCounts(2), 0);
  EXPECT_EQ(h.GetSerials(1), &h.Y);
  EXPECT_EQ(h.GetSerials(2), nullptr);
}

TEST(T2DHistogram, ResizingKeepsTheCellsOfClassesThatStay) {
  T2DHistogram h(3, 2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) h.SetFrequencies(i, j, 10 * j + i + 1);
  // The cells are 1, 2, 3 in row 0 and 11, 12, 13 in row 1, so these sums are 12 and 14. Dropping
  // column 2 must not touch them.
  const double mx0 = h.X.GetFrequencies(0), mx1 = h.X.GetFrequencies(1);
  h.SetCountX(2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(h.GetFrequencies(i, j), 10 * j + i + 1);
  EXPECT_EQ(h.X.GetFrequencies(0), mx0);
  EXPECT_EQ(h.X.GetFrequencies(1), mx1);
  // The column that comes back is empty: its old cells 3 and 13 were lost when it was removed.
  h.SetCountX(3);
  for (int j = 0; j < 2; ++j) EXPECT_EQ(h.GetFrequencies(2, j), 0);
  EXPECT_EQ(h.X.GetFrequencies(2), 0);
  EXPECT_EQ(h.GetFrequencies(1, 1), 12);
  h.SetCountY(1);
  EXPECT_EQ(h.GetFrequencies(1, 0), 2);
}

TEST(BallastStatistic, VariantCountChangesAsDocumented) {
  TBallastStatistic s(2);
  s.SetNumOfVerticies(1, 7);
  // Setting the count it already has must not reset the variants.
  s.SetNumOfNumOfVerticies(2);
  EXPECT_EQ(s.GetNumOfVerticies(1), 7);
  // An added variant has zero vertices, share and density, but its histogram is a usable one by
  // one table with weight 1. The variants before it keep their values.
  s.SetNumOfNumOfVerticies(3);
  ASSERT_EQ(s.NumOfNumOfVerticies(), 3);
  EXPECT_EQ(s.GetNumOfVerticies(2), 0);
  EXPECT_EQ(s.GetNumOfVerticiesFrecuencies(2), 0);
  EXPECT_EQ(s.Densities.GetValues(2), 0);
  EXPECT_EQ(s.GetOverallDimensions(2).CountX(), 1);
  EXPECT_EQ(s.GetOverallDimensions(2).GetFrequencies(0, 0), 1);
  EXPECT_EQ(s.GetNumOfVerticies(1), 7);
  // Shrinking has to cut the density list as well, as it runs in step with the variants.
  s.SetNumOfNumOfVerticies(1);
  EXPECT_EQ(s.Densities.Count(), 1);
}

TEST(BallastStatistic, MaxRIsTheLargestClassSize) {
  TBallastStatistic s(2);
  // This exceeds the sizes a new object starts with, and it sits on the Y axis of the last
  // variant, so the search must cover both axes and all variants.
  s.GetOverallDimensions(1).SetY(0, 0.25);
  EXPECT_EQ(s.MaxR(), 0.25);
  // With no variant there is no size to compare, and the result is -1.
  TBallastStatistic none(0);
  EXPECT_EQ(none.MaxR(), -1);
}

TEST(BallastStatistic, CopiesAreIndependent) {
  TBallastStatistic s(2);
  s.GetOverallDimensions(1).SetCountX(2);
  s.GetOverallDimensions(1).SetFrequencies(1, 0, 4);
  // The target begins with fewer variants than the source, so Assign must also take over the
  // count.
  TBallastStatistic c(1);
  c.Assign(s);
  ASSERT_EQ(c.NumOfNumOfVerticies(), 2);
  EXPECT_EQ(c.GetOverallDimensions(1).GetFrequencies(1, 0), 4);
  EXPECT_EQ(c.GetOverallDimensions(1).X.GetFrequencies(1), 4);
  // A change to the source after the copy must not reach the copy, which would happen if the two
  // shared a histogram.
  s.GetOverallDimensions(1).SetFrequencies(1, 0, 9);
  EXPECT_EQ(c.GetOverallDimensions(1).GetFrequencies(1, 0), 4);
  auto copy = s.GetOverallDimensions(1).CreateCopy();
  EXPECT_EQ(copy->GetFrequencies(1, 0), 9);
  EXPECT_TRUE(copy->Convexity);
}

namespace {

// Reads a statistics text (without the signature) from a string.
int Load(TBallastStatistic& s, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  return s.LoadFromReadPtr(*reader);
}

// The lists hold pairs of a value and its weight, and "|" ends each row of cells. The weights in
// rx and ry are the sums of the cells: in the first variant the columns give 1 + 3 = 4 and 2 + 4 =
// 6, the rows 3 and 7. Each variant has its own run of keys from irregularity to ry, in the order
// of numofvertices.
const char* const TwoVariants =
    "  numofvertices={ 4, 1, 6, 3, };\n"
    "  densities={ 2600, 0, 2700, 0, };\n"
    "  $ comment\n"
    "    irregularity=0.2;\n"
    "    convexity = true;\n"
    "    iscircle = false;\n"
    "    overalldimension={ 1, 2 | 3, 4 | };\n"
    "    rx={ 0.1, 4, 0.2, 6, };\n"
    "    ry={ 0.3, 3, 0.4, 7, };\n"
    "    irregularity=0.5;\n"
    "    convexity = True;\n"
    "    iscircle = true;\n"
    "    overalldimension={ 2 | };\n"
    "    rx={ 0.15, 2, };\n"
    "    ry={ 0.15, 2, };\n";

}  // namespace

TEST(BallastStatistic, ReadingStopsAtTheNextSectionAndGivesItsNumber) {
  TBallastStatistic s;
  const int section = Load(s, std::string(TwoVariants) + "with end;\n");
  EXPECT_EQ(section, base::SectionKeywordIndex("end"));
  ASSERT_EQ(s.NumOfNumOfVerticies(), 2);
  EXPECT_EQ(s.GetNumOfVerticies(1), 6);
  EXPECT_EQ(s.Densities.GetValues(1), 2700);
  const T2DHistogram& a = s.GetOverallDimensions(0);
  EXPECT_EQ(a.CountX(), 2);
  EXPECT_EQ(a.CountY(), 2);
  // The first index is the column and the second the row: the first row reads "1, 2", so (1, 0) is
  // 2, and the second starts with 3, which is (0, 1).
  EXPECT_EQ(a.GetFrequencies(1, 0), 2);
  EXPECT_EQ(a.GetFrequencies(0, 1), 3);
  // A single value such as this keeps double precision, while the numbers of a list are narrowed:
  // 0.2f is off by about 3e-9 and would fail this tolerance.
  EXPECT_NEAR(a.Irregularity, 0.2, 1e-15);
  EXPECT_EQ(a.GetX(1), double(0.2f));
  EXPECT_EQ(a.Y.GetFrequencies(1), 7);
  const T2DHistogram& b = s.GetOverallDimensions(1);
  // A capital letter reads as false.
  EXPECT_FALSE(b.Convexity);
  EXPECT_TRUE(b.IsCircle);
  EXPECT_EQ(b.GetX(0), double(0.15f));
}

TEST(BallastStatistic, ABlockWhoseSizeDisagreesIsRefusedAndTheRestKept) {
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::string head = "numofvertices={ 4, 1, };\n";
  // In turn: two density pairs for one variant, one rx pair for two columns, three ry pairs for
  // two rows, cells with no "|" to end a row, rows of three and one cells, and a number with a
  // letter after it.
  const TCase cases[] = {
      {"densities", head + "densities={ 2600, 0, 2700, 0, };\n"},
      {"rx", head + "irregularity=0.1; overalldimension={ 1, 2 | };\nrx={ 0.1, 1, };\n"},
      {"ry", head + "overalldimension={ 1 | 2 | };\nrx={ 0.1, 3, };\nry={ 0.2, 1, 0.3, 1, 0.4, 1, };\n"},
      {"no rows", head + "overalldimension={ 1, 2 };\n"},
      {"unequal rows", head + "overalldimension={ 1, 2, 3 | 4 | };\n"},
      {"bad number", head + "irregularity=0.1x;\nfoo=1;\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBallastStatistic s;
    s.GetOverallDimensions(0).SetX(0, 0.33);
    TMessages messages;
    // The density of 999 comes after the refused block as a probe: if reading went on, the 7800
    // checked below would change.
    const int section = Load(s, c.Text + "densities={ 999, 0, };\nwith end;\n");
    // The result is 0 although a section line follows, since the reading ended before reaching it.
    EXPECT_EQ(section, 0);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Type, platform::mtError);
    // What was read before stays; nothing after the refused block is read.
    EXPECT_EQ(s.GetNumOfVerticies(0), 4);
    EXPECT_EQ(s.Densities.GetValues(0), 7800);
    const T2DHistogram& h = s.GetOverallDimensions(0);
    // Whatever part of the block had been taken, the class list and the cell table must still
    // agree in size, with at least one class on each axis, or later draws would index past an end.
    EXPECT_EQ(h.X.Count(), h.CountX());
    EXPECT_GE(h.CountX(), 1);
    EXPECT_GE(h.CountY(), 1);
  }
}

TEST(BallastStatistic, AnEmptyVariantListDrawsTheStateOfANewObject) {
  TBallastStatistic s;
  // The empty list is accepted and removes even the variant that a new object has.
  Load(s, "numofvertices={ };\nwith end;\n");
  EXPECT_EQ(s.NumOfNumOfVerticies(), 0);
  const TStatState st = s.GetRandStatState();
  // Neither draw needs a seed: a new object has one variant with one class on each axis, so every
  // draw gives the same state.
  const TStatState fresh = TBallastStatistic().GetRandStatState();
  EXPECT_EQ(st.n, fresh.n);
  EXPECT_EQ(st.n, 3);
  EXPECT_EQ(st.Density, 7800);
  EXPECT_EQ(st.Rx, 0.1);
  EXPECT_EQ(st.Ry, 0.1);
  EXPECT_TRUE(st.Convexity);
  EXPECT_FALSE(st.IsCircle);
}

TEST(BallastStatistic, AStatementWithoutEqualsEndsTheReading) {
  TBallastStatistic s;
  // The first statement is valid and is kept, the second has no "=", and the third would set the
  // irregularity to 3 if it were reached.
  auto reader = base::TReadUtil::CreateFromString("densities={ 1, 0, };\nnonsense;\nirregularity=3;\n");
  TMessages messages;
  EXPECT_EQ(s.LoadFromReadPtr(*reader), 0);
  // The reader is left at its end, so a caller that goes on with it does not pick up the rest of
  // the damaged text.
  EXPECT_TRUE(reader->FlagEnd);
  // A damaged text: told with its place.
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_NE(s.ReadRefusal.find("line 2: the statement \"nonsense\" has no \"=\""), std::string::npos) << s.ReadRefusal;
  EXPECT_EQ(s.Densities.GetValues(0), 1);
  EXPECT_EQ(s.GetOverallDimensions(0).Irregularity, 0);
}

// A variant's vertex count from 0 to 100 reads; past it, below 0 or not
// finite the block is refused with the file, the line, the key and the
// bound before a variant of it is made, and the statistics keep what they
// held. A value that is not finite in the other lists is refused the same
// way (it would reach the particles' masses).
TEST(BallastStatistic, VertexCountsPastTheirBoundAndNumbersNotFiniteAreRefusedWithTheirPlace) {
  struct TCase {
    std::string Line;  // line 3 of the file
    bool Reads;
    std::string Why;
  };
  // Holds the upper bound itself, 100, which must still read.
  const std::string counts = "  numofvertices={ 5, 1, 100, 1, };";
  // Two checks are told apart here. 1e30 fits single precision and is refused for the bound, while
  // 1e39 is past the largest single value, about 3.4e38, and is refused as a number whichever list
  // it stands in.
  const std::vector<TCase> cases = {
      {counts, true, ""},
      {"  numofvertices={ 0, 1, };", true, ""},
      {"  numofvertices={ 101, 1, };", false, "key numofvertices: 101 vertices of a particle are not from 0 to the 100"},
      {"  numofvertices={ 1000000, 1, };", false, "key numofvertices: 1E6 vertices of a particle are not"},
      {"  numofvertices={ 1e9, 1, };", false, "vertices of a particle are not from 0 to the 100 a particle's outline takes"},
      {"  numofvertices={ 1e30, 1, };", false, "vertices of a particle are not from 0 to the 100 a particle's outline takes"},
      {"  numofvertices={ 3, 1, -1, 1, };", false, "key numofvertices: -1 vertices"},
      // Past the single range: refused by name (its single value is none).
      {"  numofvertices={ 1e39, 1, };", false, "key numofvertices: the number 1e39 of the list is beyond the single-precision range"},
      {"  numofvertices={ 3, 1e39, };", false, "key numofvertices: the number 1e39 of the list is beyond the single-precision range"},
      {"  numofvertices={ 3, 1, }; densities={ 1e39, 0, };", false, "key densities: the number 1e39 of the list is beyond the single-precision range"},
      {"  numofvertices={ 3, 1, }; irregularity=inf;", false, "key irregularity: the value inf is not a finite number"},
      {"  numofvertices={ 3, 1, }; irregularity=Nan;", false, "key irregularity: the value Nan is not a finite number"},
      {"  numofvertices={ 3, 1, }; rx={ 1e39, 1, };", false, "key rx: the number 1e39 of the list is beyond the single-precision range"},
      {"  numofvertices={ 3, 1, }; overalldimension={ -1e39 | };", false,
       "key overalldimension: the number -1e39 of the list is beyond the single-precision range"},
      {"  numofvertices={ 3, 1, }; irregularty=0.2;", false, "key irregularty: the key is not one of the particle statistics"},
  };
  const std::string name = TempFile("bound.bst");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    WriteFile(name, "bst\r\n$ counts\r\n" + c.Line + "\r\n");
    TBallastStatistic s;
    TMessages messages;
    const bool read = s.LoadFromFile(name);
    if (c.Reads) {
      EXPECT_TRUE(read);
      EXPECT_TRUE(messages.Shown.empty());
      EXPECT_TRUE(s.ReadRefusal.empty());
      if (c.Line == counts) {
        ASSERT_EQ(s.NumOfNumOfVerticies(), 2);
        EXPECT_EQ(s.GetNumOfVerticies(1), 100);
        // The draw may give either variant, 5 or 100 vertices, and both are multiples of 5, so no
        // seed is needed.
        EXPECT_EQ(s.GetRandStatState().n % 5, 0);
      }
      continue;
    }
    EXPECT_FALSE(read);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Type, platform::mtError);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the file name and the line.
    EXPECT_EQ(s.ReadRefusal.rfind(name + ", line 3, ", 0), 0u) << s.ReadRefusal;
    EXPECT_NE(s.ReadRefusal.find(c.Why), std::string::npos) << s.ReadRefusal;
    EXPECT_NE(messages.Shown[0].Text.find(s.ReadRefusal), std::string::npos) << messages.Shown[0].Text;
    // A refused vertex list makes no variant of it.
    if (c.Line.find("numofvertices={ 3, 1, }") == std::string::npos) {
      // One variant of 3 vertices is what the new object held, so the refused list left no trace.
      // The cases passed over here have a valid vertex list and fail at a later key.
      EXPECT_EQ(s.NumOfNumOfVerticies(), 1);
      EXPECT_EQ(s.GetNumOfVerticies(0), 3);
    }
  }
  std::filesystem::remove(name);
}

// Rounding a vertex count the window's grid took beyond the int range
// stays within it (it was an undefined conversion).
TEST(BallastStatistic, AVertexCountBeyondTheIntRangeIsWrittenAndDrawnWithinIt) {
  TBallastStatistic s;
  s.SetNumOfVerticies(0, 1e30);
  TStringList lines;
  s.SaveToString(lines);
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
  // The count also appears in the comment line before a variant, as "3-" does in the sample of a
  // new object, and there it must be held to the largest int.
  EXPECT_NE(text.find("2147483647-"), std::string::npos) << text;
  EXPECT_EQ(s.GetRandStatState().n, 2147483647);
  s.SetNumOfVerticies(0, -INFINITY);
  // The smallest int is written as a difference because 2147483648 does not fit an int literal.
  EXPECT_EQ(s.GetRandStatState().n, -2147483647 - 1);
}

TEST(BallastStatistic, AFileFromDiskDropsItsSignature) {
  const std::string name = TempFile("disk.bst");
  // The figures 8 and 2 differ from the 3 and 1 of a new object, so only a real read can produce
  // them.
  WriteFile(name, "bst\r\n  numofvertices={\r\n    8, 2, \r\n   };\r\n");
  TBallastStatistic s;
  s.LoadFromFile(name);
  EXPECT_EQ(s.GetNumOfVerticies(0), 8);
  EXPECT_EQ(s.GetNumOfVerticiesFrecuencies(0), 2);
  std::filesystem::remove(name);
}

namespace {

// Gives the saved lines as one string, so that a single comparison covers everything the object
// saves.
std::string Saved(const TBallastStatistic& s) {
  TStringList lines;
  s.SaveToString(lines);
  std::string t;
  for (int i = 0; i < lines.Count(); ++i) t += lines[i] + "\n";
  return t;
}

}  // namespace

TEST(BallastStatistic, ACopySavesAndDrawsAsTheOriginal) {
  // A loaded file and one edited by cells, copied over objects of other
  // sizes and by CreateCopy.
  TBallastStatistic loaded;
  Load(loaded, TwoVariants);
  TBallastStatistic edited(2);
  edited.SetNumOfVerticies(1, 6);
  T2DHistogram& e = edited.GetOverallDimensions(1);
  e.SetCountX(3);
  e.SetCountY(2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) e.SetFrequencies(i, j, 1 + i + 3 * j);
  e.Convexity = false;
  e.IsCircle = true;
  e.Irregularity = 0.4;
  for (TBallastStatistic* original : {&loaded, &edited}) {
    // Both originals have two variants, so from 1 the copy has to grow and from 3 it has to
    // shrink.
    for (int start : {1, 3}) {
      SCOPED_TRACE(start);
      TBallastStatistic copy(start);
      // Gives the target a histogram with a size and a weight of its own, which Assign must
      // replace completely.
      copy.GetOverallDimensions(0).SetCountX(2);
      copy.GetOverallDimensions(0).SetFrequencies(1, 0, 5);
      copy.Assign(*original);
      EXPECT_EQ(Saved(copy), Saved(*original));
      for (int k = 0; k < original->NumOfNumOfVerticies(); ++k) {
        const T2DHistogram& h = original->GetOverallDimensions(k);
        TBallastStatistic whole(1);
        // One object takes the histogram through CreateCopy and the other directly. Equal saved
        // texts show that the extra step loses nothing.
        whole.GetOverallDimensions(0).Assign(*h.CreateCopy());
        TBallastStatistic alone(1);
        alone.GetOverallDimensions(0).Assign(h);
        EXPECT_EQ(Saved(whole), Saved(alone));
        const auto c = h.CreateCopy();
        EXPECT_EQ(c->Convexity, h.Convexity);
        EXPECT_EQ(c->IsCircle, h.IsCircle);
        for (int i = 0; i < h.CountX(); ++i) EXPECT_EQ(c->X.GetFrequencies(i), h.X.GetFrequencies(i));
        for (int j = 0; j < h.CountY(); ++j) EXPECT_EQ(c->Y.GetFrequencies(j), h.Y.GetFrequencies(j));
      }
      // The same draws from the same generator state.
      for (int n = 0; n < 200; ++n) {
        // The generator is put back to the same state before each of the two draws. Without that
        // the second would continue from where the first stopped and the states would differ.
        RandSeed = uint32_t(n * 7919);
        const TStatState a = original->GetRandStatState();
        RandSeed = uint32_t(n * 7919);
        const TStatState b = copy.GetRandStatState();
        EXPECT_EQ(a.n, b.n);
        EXPECT_EQ(a.Rx, b.Rx);
        EXPECT_EQ(a.Ry, b.Ry);
        EXPECT_EQ(a.Density, b.Density);
        EXPECT_EQ(a.IsCircle, b.IsCircle);
        EXPECT_EQ(a.Convexity, b.Convexity);
      }
      // Drawing recomputes the X marginals and so may change both objects, which is why their
      // texts are compared once more after the draws.
      EXPECT_EQ(Saved(copy), Saved(*original));
    }
  }
}
