#pragma once
// The point-table scalar force laws: a numeric point curve scaled by a
// multiplier (TBFrcPoints), a list of points whose coordinates are
// expressions (TBFrcPointsSymb), a hysteresis law whose six branches are
// lists of point numbers over one point set (TBFrcHysteresis), and a family
// of curves of which an identifier selects one (TBFrcLineList). The first
// three share TBFrcCustomPoints: the table's abscissa, its placement relative
// to the element's length, periodic repetition and the compression sign.
//
// The laws are parameter records of the scalar force holder
// (ScalarForce.h): their keys follow the holder's "type" key in its
// "with scalarforce" record. The curves are plane continua of curves/.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "model/bodies/Body.h"
#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"

namespace zq::model {

// The argument of a table.
enum TBForceDescriptionType : uint8_t { bfdtX = 0, bfdtV = 1, bfdtT = 2, bfdtVar = 3 };

// Whether a hysteresis element works in stretching, compression or both.
enum TLoadingType : uint8_t { ltStretching = 0, ltCompression = 1, ltSymmetric = 2 };

// The base of the point-table laws; not itself a kind.
class TBFrcCustomPoints : public TBasicElement {
  ZQ_RW_CLASS(TBFrcCustomPoints, TBasicElement)
 public:
  explicit TBFrcCustomPoints(TObject* Owner);

  // "argument"/"var", "adjustment", "variable", "compressionpositive",
  // "periodic" (the last three compared exactly), "delay", "origin_x",
  // "origin_y" (expressions).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The empty-name check; for a variable argument, an error when the model
  // has no variable of that full name.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  bool CompressionPositive = false;
  TBForceDescriptionType ForceDescriptionType = bfdtX;
  std::string Variable;
  std::string OriginXValue = "0";
  std::string OriginYValue;
  bool XAdjustment = true;
  bool Periodic = false;
  std::string DelayStr = "0";
};

// The argument keyword of the records ("x", "v", "t", "variable") and its
// reading (anything but x, v and t, in any case, is a variable).
std::string ForceDescriptionKeyword(TBForceDescriptionType Type);
TBForceDescriptionType ReadForceDescription(const std::string& Value);

// The force as a plane curve over the abscissa, times a multiplier.
class TBFrcPoints : public TBFrcCustomPoints {
  ZQ_RW_CLASS(TBFrcPoints, TBFrcCustomPoints)
 public:
  explicit TBFrcPoints(TObject* Owner);

  // "curve" (an unreadable text gives code 13 and keeps what was read) and
  // "multiplier".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // An error for a curve of fewer than 2 points.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::unique_ptr<curves::TCustomContinuum> Curve;
  std::string Multiplier = "1";
};

// The table as points whose first coordinate is the abscissa and whose
// second is the force, each an expression.
class TBFrcPointsSymb : public TBFrcCustomPoints {
  ZQ_RW_CLASS(TBFrcPointsSymb, TBFrcCustomPoints)
 public:
  explicit TBFrcPointsSymb(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // An error for fewer than 2 points.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // Appends the points of a brace list of values, three per point, made of
  // PointClass with this law as their parent; a non-empty text replaces the
  // points held before.
  void ReadPoints(const std::string& Text, int32_t& Err, const TClass* PointClass, bool WithComment);

  int32_t PointCount() const { return Points.Count(); }
  numerics::TOOListOf<TZQ3DPoint> Points;
};

// Hysteresis: the points of the base are the nodes; branch n (1..6) is a
// list of 1-based point numbers, items "n" or "a-b" (ascending or
// descending, both ends included) separated by commas. Branch 1 ends where
// branches 2 and 4 begin, 4 ends where 3 begins, 3 where 6 begins, 2 where 5
// begins and 5 where 6 begins.
class TBFrcHysteresis : public TBFrcPointsSymb {
  ZQ_RW_CLASS(TBFrcHysteresis, TBFrcPointsSymb)
 public:
  static constexpr int BranchCount = 6;

  explicit TBFrcHysteresis(TObject* Owner);

  // "interpolation" keeps exactly six orders: fewer numbers are padded with
  // 1, more are cut.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The checks of the base, then the branch checks: point numbers, branch
  // lengths, the joints of the branches and their rising abscissas.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // The abscissas and forces of the points of branch n in the list's order.
  // Numbers outside 1..PointCount are skipped (a range is cut to the points
  // there are before it is expanded); an item that does not read ends the
  // list there.
  void GetNPointArray(int n, numerics::TDoubleArray& X, numerics::TDoubleArray& Y);
  // The abscissas of branch n strictly rise (fewer than two points: true).
  bool IsFunction(int n);
  // The localised name of branch n; empty outside 1..6.
  static std::string SectionName(int n);

  std::vector<int32_t> InterpolationOrder = std::vector<int32_t>(BranchCount, 1);
  std::string PointsIndices[BranchCount];  // branch n at index n - 1
  TLoadingType LoadingType = ltSymmetric;

 private:
  // The point numbers of branch n, those outside 1..PointCount left out.
  std::vector<int32_t> BranchNumbers(int n) const;
};

// A family of curves, one of which an identifier selects during a run.
class TBFrcLineList : public TBasicElement {
  ZQ_RW_CLASS(TBFrcLineList, TBasicElement)
 public:
  explicit TBFrcLineList(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Errors for no curve and for a selecting name that is no identifier of
  // the model.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::unique_ptr<curves::TContinuumList> LineList;
  TBForceDescriptionType ForceDescriptionType = bfdtV;
  std::string LineIdentifier;
  std::string MultiplierX = "1";
  std::string MultiplierY = "1";
  bool ContinuousIdentifier = false;
};

}  // namespace zq::model
