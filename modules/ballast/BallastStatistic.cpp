/*
 * Holds the histograms behind the ballast particles, draws single particles from them, and writes
 * and reads them as text. A draw goes from a variant to an x class by the table's column sums,
 * then to a y class within that column. The writer and the reader share one key order: vertex
 * counts first, then densities, then a block per variant that ends with "ry", the key on which the
 * reader moves to the next variant. The reader changes the object statement by statement, so a
 * refusal leaves the earlier statements applied and its text in ReadRefusal.
 */
#include "modules/ballast/BallastStatistic.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "expr/ParameterReaders.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::ballast {

namespace {

// Whole number nearest to v, halves to the even neighbour.
int32_t RoundEven(double v) {
  // Beyond the int range (or not a number) the nearest int, 0 for nan:
  // the window's grid takes any number.
  if (!(v == v)) return 0;
  // Both bounds are tested before the cast at the end, because converting a double outside the int
  // range is undefined.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  // With floor, d lies from 0 up to 1 for negative v too. 2.5 gives f = 2, even, so 2; 3.5 gives f
  // = 3, odd, so 4; -2.5 gives f = -3, odd, so -2.
  const double f = std::floor(v);
  const double d = v - f;
  double r = f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) r = f + 1;
  return int32_t(r);
}

}  // namespace

// Six digits round what is saved: 0.1234567 is written as 0.123457, so a reloaded histogram can
// differ slightly from the one in memory.
std::string StatNumber(double Value) { return FloatToStrGeneral(Value, 6); }

// ---- T1DHistogram

void T1DHistogram::SetCount(int Value) {
  if (Value < 0) Value = 0;
  if (Value == Count()) return;
  fValues.resize(size_t(Value), 0.0);
  fFrequencies.resize(size_t(Value), 0.0);
}

void T1DHistogram::Assign(const T1DHistogram& Source) {
  fValues = Source.fValues;
  fFrequencies = Source.fFrequencies;
}

std::unique_ptr<T1DHistogram> T1DHistogram::CreateCopy() const {
  auto h = std::make_unique<T1DHistogram>();
  h->Assign(*this);
  return h;
}

// Walks the running sum of the weights until it reaches a random point t of their total. With
// weights 1 and 3 the total is 4: t = 0.5 stops after the first bin and gives 0, t = 2 stops after
// the second and gives 1. With no bin the result is still 0, which is not a valid index, so
// callers check the count first.
int T1DHistogram::GetRandIndex() const {
  const int n = Count();
  double s = 0;
  for (int i = 0; i < n; ++i) s += fFrequencies[size_t(i)];
  const double t = s * Random();
  double acc = 0;
  int i = 0;
  while (t > acc && i < n) {
    acc += fFrequencies[size_t(i)];
    ++i;
  }
  // Reached with t still above the sum only when the bins ran out; the last bin is then taken.
  if (t > acc) return n - 1;
  return i > 0 ? i - 1 : 0;
}

// ---- T2DHistogram

T2DHistogram::T2DHistogram(int CountX, int CountY) {
  Resize(CountX, CountY);
  // The whole weight starts in the first cell, which also sets the first marginal of each axis to
  // 1.
  if (CountX > 0 && CountY > 0) SetFrequencies(0, 0, 1);
}

void T2DHistogram::Resize(int NewX, int NewY) {
  if (NewX < 0) NewX = 0;
  if (NewY < 0) NewY = 0;
  // The old counts are taken before the axes change, since the cell index depends on the x count.
  // Going from 2 x 2 to 3 x 2, cell (0, 1) moves from index 0 + 1 * 2 = 2 to 0 + 1 * 3 = 3.
  const int oldX = CountX(), oldY = CountY();
  std::vector<double> cells(size_t(NewX) * size_t(NewY), 0.0);
  for (int j = 0; j < std::min(oldY, NewY); ++j)
    for (int i = 0; i < std::min(oldX, NewX); ++i)
      cells[size_t(i + j * NewX)] = fFrequencies[size_t(i + j * oldX)];
  fFrequencies = std::move(cells);
  X.SetCount(NewX);
  Y.SetCount(NewY);
}

void T2DHistogram::SetCountX(int Value) {
  if (Value != CountX()) Resize(Value, CountY());
}

void T2DHistogram::SetCountY(int Value) {
  if (Value != CountY()) Resize(CountX(), Value);
}

// Changing a cell from 1 to 0.25 adds -0.75 to both of its marginals. Whatever the marginals held
// beyond the cell sums, such as weights read from a file, therefore stays in them.
void T2DHistogram::SetFrequencies(int i, int j, double v) {
  double& cell = fFrequencies.at(size_t(i + j * CountX()));
  const double d = v - cell;
  cell = v;
  X.SetFrequencies(i, X.GetFrequencies(i) + d);
  Y.SetFrequencies(j, Y.GetFrequencies(j) + d);
}

// The pointer refers to a member of this histogram and is valid only as long as the histogram
// lives.
T1DHistogram* T2DHistogram::GetSerials(int Axis) {
  if (Axis == 0) return &X;
  if (Axis == 1) return &Y;
  return nullptr;
}

int T2DHistogram::GetCounts(int Axis) const {
  if (Axis == 0) return CountX();
  if (Axis == 1) return CountY();
  return 0;
}

void T2DHistogram::Assign(const T2DHistogram& Source) {
  // The cells and the marginals are taken as they stand: setting the cells
  // one by one would move the copied marginals by every cell a second time.
  X.Assign(Source.X);
  Y.Assign(Source.Y);
  fFrequencies = Source.fFrequencies;
  Irregularity = Source.Irregularity;
  Convexity = Source.Convexity;
  IsCircle = Source.IsCircle;
}

std::unique_ptr<T2DHistogram> T2DHistogram::CreateCopy() const {
  auto h = std::make_unique<T2DHistogram>(CountX(), CountY());
  h->Assign(*this);
  return h;
}

// ---- TBallastStatistic

TBallastStatistic::TBallastStatistic(int n) {
  SetNumOfNumOfVerticies(n);
  for (int k = 0; k < NumOfNumOfVerticies(); ++k) {
    SetNumOfVerticies(k, 3);
    SetNumOfVerticiesFrecuencies(k, 1);
    Densities.SetValues(k, 7800);
    T2DHistogram& h = GetOverallDimensions(k);
    for (int i = 0; i < h.CountX(); ++i) h.SetX(i, 0.1);
    for (int j = 0; j < h.CountY(); ++j) h.SetY(j, 0.1);
  }
}

// The size is compared with the list of tables and not with fNumOfVerticies, because the reader
// has already resized the latter when it calls this; comparing with it would leave the tables
// unmade. The tables that remain keep their address and contents, those cut off are destroyed.
void TBallastStatistic::SetNumOfNumOfVerticies(int n) {
  if (n < 0) n = 0;
  const int have = int(fOverallDimensions.size());
  if (n == have) return;
  if (n < have) {
    fOverallDimensions.resize(size_t(n));
  } else {
    while (int(fOverallDimensions.size()) < n) fOverallDimensions.push_back(std::make_unique<T2DHistogram>(1, 1));
  }
  fNumOfVerticies.SetCount(n);
  Densities.SetCount(n);
}

void TBallastStatistic::Assign(const TBallastStatistic& Source) {
  // The counts are matched first so that every table of the source has one here to be copied into.
  // The tables are copied by content, so the two objects share none.
  SetNumOfNumOfVerticies(Source.NumOfNumOfVerticies());
  fNumOfVerticies.Assign(Source.fNumOfVerticies);
  Densities.Assign(Source.Densities);
  for (int k = 0; k < NumOfNumOfVerticies(); ++k) GetOverallDimensions(k).Assign(Source.GetOverallDimensions(k));
}

// Takes up to three random numbers in a fixed order: variant, x class, y class. A cell is thus
// drawn in proportion to its weight: with column sums 2 and 2 and a second column of 0 and 2, the
// cell holding 2 comes up with chance 2/4 * 2/2 = 1/2.
TStatState TBallastStatistic::GetRandStatState() {
  TStatState s;
  if (NumOfNumOfVerticies() == 0) return s;
  const int k = fNumOfVerticies.GetRandIndex();
  T2DHistogram& h = GetOverallDimensions(k);
  s.n = RoundEven(GetNumOfVerticies(k));
  s.Irregularity = h.Irregularity;
  s.Convexity = h.Convexity;
  s.IsCircle = h.IsCircle;
  s.Density = Densities.GetValues(k);
  // An empty table has no class to draw, so the sizes keep the defaults of TStatState while the
  // other fields come from the variant.
  if (h.CountX() == 0 || h.CountY() == 0) return s;
  // The draw follows the cells and not the stored x marginal, which a file may have set to
  // something else. This overwrites that marginal, so a later save writes the column sums.
  for (int i = 0; i < h.CountX(); ++i) {
    double sum = 0;
    for (int j = 0; j < h.CountY(); ++j) sum += h.GetFrequencies(i, j);
    h.X.SetFrequencies(i, sum);
  }
  const int i = h.X.GetRandIndex();
  s.Rx = h.GetX(i);
  T1DHistogram column(h.CountY());
  for (int j = 0; j < h.CountY(); ++j) {
    column.SetValues(j, j);
    column.SetFrequencies(j, h.GetFrequencies(i, j));
  }
  s.Ry = h.GetY(column.GetRandIndex());
  return s;
}

// Classes of weight 0 count as well, so the result can exceed every size that is drawn.
double TBallastStatistic::MaxR() const {
  double r = -1;
  for (const auto& h : fOverallDimensions) {
    for (int i = 0; i < h->CountX(); ++i) r = std::max(r, h->GetX(i));
    for (int j = 0; j < h->CountY(); ++j) r = std::max(r, h->GetY(j));
  }
  return r;
}

void TBallastStatistic::SaveToString(TStringList& Lines) const {
  const int n = NumOfNumOfVerticies();
  Lines.Add("$ Статистические параметры частиц");
  Lines.Add("  numofvertices={");
  for (int k = 0; k < n; ++k)
    Lines.Add("    " + StatNumber(GetNumOfVerticies(k)) + ", " + StatNumber(GetNumOfVerticiesFrecuencies(k)) + ", ");
  Lines.Add("   };");
  Lines.Add("  densities={");
  // The 0 fills the second place of the pair the reader expects; the weights of the densities are
  // not saved.
  for (int k = 0; k < n; ++k) Lines.Add("    " + StatNumber(Densities.GetValues(k)) + ", 0, ");
  Lines.Add("   };");
  for (int k = 0; k < n; ++k) {
    const T2DHistogram& h = GetOverallDimensions(k);
    Lines.Add("  $ для " + IntToStr(RoundEven(GetNumOfVerticies(k))) + "-угольников");
    Lines.Add("    irregularity=" + StatNumber(h.Irregularity) + "; ");
    Lines.Add(h.Convexity ? "    convexity = true;" : "    convexity = false;");
    Lines.Add(h.IsCircle ? "    iscircle = true;" : "    iscircle = false;");
    // The table comes before "rx" and "ry" because the reader checks their lengths against the
    // table's size. Each row is one y class and ends with "|", which the reader needs to count it.
    Lines.Add("    overalldimension={");
    for (int j = 0; j < h.CountY(); ++j) {
      std::string row = "      ";
      for (int i = 0; i < h.CountX(); ++i) {
        if (i > 0) row += ", ";
        row += StatNumber(h.GetFrequencies(i, j));
      }
      Lines.Add(row + " |");
    }
    Lines.Add("     };");
    Lines.Add("    rx={");
    for (int i = 0; i < h.CountX(); ++i)
      Lines.Add("      " + StatNumber(h.GetX(i)) + ", " + StatNumber(h.X.GetFrequencies(i)) + ", ");
    Lines.Add("     };");
    Lines.Add("    ry={");
    for (int j = 0; j < h.CountY(); ++j)
      Lines.Add("      " + StatNumber(h.GetY(j)) + ", " + StatNumber(h.Y.GetFrequencies(j)) + ", ");
    Lines.Add("     };");
  }
}

void TBallastStatistic::SaveToFile(const std::string& FileName) const {
  TStringList lines;
  lines.Add("bst");
  SaveToString(lines);
  lines.SaveToFile(FileName, TTextEncoding::Ansi);
}

namespace {

// The pairs of a list value; false, with Why, when a number is beyond the
// single range.
bool ReadPairs(const std::string& Value, std::vector<float>& A, std::vector<float>& B, std::string& Why) {
  return expr::ReadSingleXYPairs(A, B, Value, &Why);
}

void PutPairs(T1DHistogram& h, const std::vector<float>& A, const std::vector<float>& B) {
  h.SetCount(int(A.size()));
  for (size_t i = 0; i < A.size(); ++i) {
    h.SetValues(int(i), A[i]);
    h.SetFrequencies(int(i), B[i]);
  }
}

// The rows of a row table; false, with Why, when there is no row, the rows
// differ in length or are empty, or a number is beyond the single range.
bool ReadRows(const std::string& Value, std::vector<std::vector<float>>& Rows, std::string& Why) {
  Why = "the rows of the table are empty or differ in length";
  // The braces are blanked in a copy only; the number reader gets the original text.
  std::string t = Value;
  // Count the items of every row to see that they agree.
  size_t open = t.find('{');
  if (open != std::string::npos) t[open] = ' ';
  size_t close = t.find('}');
  if (close != std::string::npos) t[close] = ' ';
  std::vector<int> lengths;
  size_t start = 0;
  for (size_t p = t.find('|'); p != std::string::npos; start = p + 1, p = t.find('|', start)) {
    std::string row = t.substr(start, p - start);
    int items = 0;
    size_t s = 0;
    for (;;) {
      size_t c = row.find(',', s);
      std::string piece = Trim(row.substr(s, c == std::string::npos ? std::string::npos : c - s));
      // An empty last piece is not counted, so "1, 2, |" has two items just like "1, 2 |". An
      // empty piece before a comma does count.
      if (c == std::string::npos) {
        if (!piece.empty()) ++items;
        break;
      }
      ++items;
      s = c + 1;
    }
    lengths.push_back(items);
  }
  if (lengths.empty() || lengths[0] == 0) return false;
  for (int l : lengths)
    if (l != lengths[0]) return false;
  if (!expr::ReadSingleRows(Rows, Value, &Why)) return false;
  // The number reader may have put its own text in Why, so the reason is set again for the final
  // comparison of sizes.
  Why = "the rows of the table are empty or differ in length";
  return int(Rows.size()) == int(lengths.size()) && int(Rows[0].size()) == lengths[0];
}

}  // namespace

namespace {

bool AllFinite(const std::vector<float>& A) {
  for (float x : A)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

int TBallastStatistic::LoadFromReadPtr(base::TReadUtil& Reader, int LinesBefore) {
  // The variant the next keys belong to: -1 until "numofvertices" makes it 0, then one more after
  // each "ry".
  int v = -1;
  std::string s, key, value;
  ReadRefusal.clear();
  auto refuse = [&](const std::string& Why) {
    ReadRefusal = Reader.fFilename + ", line " + IntToStr(Reader.index + 1 + LinesBefore) +
                  (key.empty() ? std::string() : ", key " + key) + ": " + Why;
    base::ShowProgramMessage(base::LocalisedStrings(347) + Reader.line0 + "\n" + ReadRefusal, base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, true);
    Reader.FlagEnd = true;
    return 0;
  };
  const std::string notFinite = "a number of the list is not finite";
  for (;;) {
    const int section = base::ReadSectionHeader(Reader, s);
    if (section != 0) return section;
    if (s.find('=') == std::string::npos) {
      // The key still holds the previous statement's name and would otherwise appear in the
      // refusal.
      key.clear();
      if (s.rfind("with ", 0) == 0) return refuse("the section \"" + Trim(s) + "\" is not one of a ballast file");
      return refuse("the statement \"" + Trim(s) + "\" has no \"=\"");
    }
    base::SplitParameter(s, key, value, Reader);
    const bool variantKey = key == "irregularity" || key == "convexity" || key == "iscircle" ||
                            key == "overalldimension" || key == "rx" || key == "ry";
    // Blocks with no variant to take them are passed over without a refusal; "ry" still counts, so
    // that the numbering keeps step with the blocks.
    if (variantKey && (v < 0 || v >= NumOfNumOfVerticies())) {
      if (key == "ry") ++v;
      continue;
    }
    std::vector<float> a, b;
    std::string why;
    if (key == "numofvertices") {
      if (!ReadPairs(value, a, b, why)) return refuse(why);
      // Checked before a variant of them is made.
      if (!AllFinite(a) || !AllFinite(b)) return refuse(notFinite);
      // A nan would pass both comparisons; the finite check above has already refused it.
      for (float n : a)
        if (n < 0 || n > kMaxVertices)
          return refuse(StatNumber(n) + " vertices of a particle are not from 0 to the " +
                        std::to_string(kMaxVertices) + " a particle's outline takes");
      PutPairs(fNumOfVerticies, a, b);
      SetNumOfNumOfVerticies(int(a.size()));
      Densities.SetCount(int(a.size()));
      ++v;
    } else if (key == "densities") {
      if (!ReadPairs(value, a, b, why)) return refuse(why);
      if (int(a.size()) != NumOfNumOfVerticies())
        return refuse(std::to_string(a.size()) + " densities for " + std::to_string(NumOfNumOfVerticies()) +
                      " variants");
      if (!AllFinite(a) || !AllFinite(b)) return refuse(notFinite);
      for (size_t k = 0; k < a.size(); ++k) {
        Densities.SetValues(int(k), a[k]);
        Densities.SetFrequencies(int(k), b[k]);
      }
    } else if (key == "irregularity") {
      int32_t err = 0;
      const double x = base::ReadRealValue(value, err);
      if (err != 0 || !std::isfinite(x)) return refuse("the value " + value + " is not a finite number");
      GetOverallDimensions(v).Irregularity = x;
    } else if (key == "convexity") {
      GetOverallDimensions(v).Convexity = value == "true";
    } else if (key == "iscircle") {
      GetOverallDimensions(v).IsCircle = value == "true";
    } else if (key == "overalldimension") {
      std::vector<std::vector<float>> rows;
      if (!ReadRows(value, rows, why)) return refuse(why);
      for (const std::vector<float>& row : rows)
        if (!AllFinite(row)) return refuse(notFinite);
      T2DHistogram& h = GetOverallDimensions(v);
      // Sized before the cells are set. New classes have size 0 until "rx" and "ry" give the
      // values, and these two also replace the marginal weights that the cell changes produced.
      h.SetCountY(int(rows.size()));
      h.SetCountX(int(rows[0].size()));
      for (int j = 0; j < h.CountY(); ++j)
        for (int i = 0; i < h.CountX(); ++i) h.SetFrequencies(i, j, rows[size_t(j)][size_t(i)]);
    } else if (key == "rx" || key == "ry") {
      if (!ReadPairs(value, a, b, why)) return refuse(why);
      T2DHistogram& h = GetOverallDimensions(v);
      T1DHistogram& axis = key == "rx" ? h.X : h.Y;
      if (int(a.size()) != axis.Count())
        return refuse(std::to_string(a.size()) + " classes for the " + std::to_string(axis.Count()) +
                      " of the variant's table");
      if (!AllFinite(a) || !AllFinite(b)) return refuse(notFinite);
      PutPairs(axis, a, b);
      // "ry" closes the variant's block, so its other keys must come before it.
      if (key == "ry") ++v;
    } else {
      // A key the statistics do not hold is damage: what it stood for would
      // be left as it was.
      return refuse("the key is not one of the particle statistics");
    }
  }
}

bool TBallastStatistic::LoadFromFile(const std::string& FileName) {
  base::TReadUtil reader(FileName);
  reader.RemoveFirstLine();
  LoadFromReadPtr(reader, 1);
  return ReadRefusal.empty();
}

}  // namespace zq::modules::ballast
