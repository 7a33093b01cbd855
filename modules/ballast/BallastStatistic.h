#pragma once
// Particle-shape statistics of the ballast layer: the variants (one per
// vertex count) with their shares, densities, shape flags and the 2D
// histograms of the characteristic sizes; the random draw of one particle
// state and the statistics text (the ".bst" file and the "with bstat;"
// block of the ballast configuration).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::base {
class TReadUtil;
}

namespace zq::modules::ballast {

// A one-dimensional histogram: per bin a value and a weight (weights need
// not sum to 1).
class T1DHistogram {
 public:
  explicit T1DHistogram(int Count = 0) { SetCount(Count); }
  int Count() const { return int(fValues.size()); }
  // Resizes both arrays, keeping the leading bins; new bins are 0.
  void SetCount(int Value);
  double GetValues(int i) const { return fValues.at(size_t(i)); }
  void SetValues(int i, double v) { fValues.at(size_t(i)) = v; }
  double GetFrequencies(int i) const { return fFrequencies.at(size_t(i)); }
  void SetFrequencies(int i, double v) { fFrequencies.at(size_t(i)) = v; }
  void Assign(const T1DHistogram& Source);
  std::unique_ptr<T1DHistogram> CreateCopy() const;
  // A bin drawn with probability proportional to its weight (process
  // generator); bin 0 when all weights are 0 or there is no bin.
  int GetRandIndex() const;

 private:
  std::vector<double> fValues, fFrequencies;
};

// The size histogram of one variant: the classes along x and y with their
// marginal weights, and the table of cell weights (x class i, y class j at
// i + j * CountX). The marginals follow every cell change by difference.
class T2DHistogram {
 public:
  T2DHistogram(int CountX = 1, int CountY = 1);
  T1DHistogram X, Y;
  int CountX() const { return X.Count(); }
  int CountY() const { return Y.Count(); }
  // Resizing keeps the cells whose classes exist in both sizes; the
  // marginals are not recomputed.
  void SetCountX(int Value);
  void SetCountY(int Value);
  double GetFrequencies(int i, int j) const { return fFrequencies.at(size_t(i + j * CountX())); }
  void SetFrequencies(int i, int j, double v);
  double GetX(int i) const { return X.GetValues(i); }
  void SetX(int i, double v) { X.SetValues(i, v); }
  double GetY(int j) const { return Y.GetValues(j); }
  void SetY(int j, double v) { Y.SetValues(j, v); }
  // X for axis 0, Y for axis 1, none otherwise.
  T1DHistogram* GetSerials(int Axis);
  int GetCounts(int Axis) const;
  void Assign(const T2DHistogram& Source);
  std::unique_ptr<T2DHistogram> CreateCopy() const;

  double Irregularity = 0;
  bool Convexity = true;
  bool IsCircle = false;

 private:
  void Resize(int NewX, int NewY);
  std::vector<double> fFrequencies;
};

// One particle drawn from the statistics.
struct TStatState {
  int32_t n = 3;
  bool Convexity = true;
  bool IsCircle = false;
  double Irregularity = 0;
  double Density = 7800;
  double Rx = 0.1;
  double Ry = 0.1;
};

class TBallastStatistic {
 public:
  // n variants of vertex count 3, share 1, density 7800 and class size 0.1.
  explicit TBallastStatistic(int n = 1);
  void Assign(const TBallastStatistic& Source);

  int NumOfNumOfVerticies() const { return fNumOfVerticies.Count(); }
  void SetNumOfNumOfVerticies(int n);
  double GetNumOfVerticies(int k) const { return fNumOfVerticies.GetValues(k); }
  void SetNumOfVerticies(int k, double v) { fNumOfVerticies.SetValues(k, v); }
  double GetNumOfVerticiesFrecuencies(int k) const { return fNumOfVerticies.GetFrequencies(k); }
  void SetNumOfVerticiesFrecuencies(int k, double v) { fNumOfVerticies.SetFrequencies(k, v); }
  T2DHistogram& GetOverallDimensions(int k) { return *fOverallDimensions.at(size_t(k)); }
  const T2DHistogram& GetOverallDimensions(int k) const { return *fOverallDimensions.at(size_t(k)); }
  T1DHistogram& VertexHistogram() { return fNumOfVerticies; }
  T1DHistogram Densities;

  // A particle drawn at random. Recomputes the x marginal of the drawn
  // variant from its cells. Without any variant: the state of a new
  // one-variant object.
  TStatState GetRandStatState();
  // The largest class size of all variants; -1 without any.
  double MaxR() const;

  // Appends the statistics text.
  void SaveToString(TStringList& Lines) const;
  // "bst" and the statistics text, ANSI code page, CR LF.
  void SaveToFile(const std::string& FileName) const;
  // The vertices of a particle's outline: a variant's vertex count in
  // "numofvertices" is a whole number from 0 to this bound. A stone's
  // outline is drawn with a handful to some tens of vertices (a round grain
  // is a circle); each vertex is a feature of the contact search, tested
  // against its neighbours' at every step, and a million of them took the
  // whole memory. Past it (or not finite) the block is refused on reading
  // with the file, line, key and the bound.
  static constexpr int kMaxVertices = 100;

  // Reads statements up to the next section header and gives its number
  // (0 when the reading stopped on an error or a statement without '=').
  // A block whose size disagrees with the counts, a number that is not
  // finite, a vertex count past kMaxVertices, a key the statistics do not
  // hold and a statement without '=' are refused: the read
  // error is shown with the file, line (LinesBefore: the lines the reader
  // dropped before its first), key and reason, and kept in ReadRefusal;
  // what was read before stays.
  int LoadFromReadPtr(base::TReadUtil& Reader, int LinesBefore = 0);
  // Reads a ".bst" file (its first line, the signature, is dropped); false
  // when a block was refused.
  bool LoadFromFile(const std::string& FileName);
  // The place and reason of the last reading's refusal ("<file>, line <n>,
  // key <key>: <why>"); empty when it took every block.
  std::string ReadRefusal;

 private:
  T1DHistogram fNumOfVerticies;
  std::vector<std::unique_ptr<T2DHistogram>> fOverallDimensions;
};

// Number text of the statistics: general format, 6 significant digits.
std::string StatNumber(double Value);

}  // namespace zq::modules::ballast
