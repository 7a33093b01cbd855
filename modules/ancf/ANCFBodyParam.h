#pragma once
// The shape parameters of an ANCF body: one set per kind of shell (plate,
// triangular plate, cone, torus, shell of revolution, tire). A set holds its
// parameters as expressions in a parameter list whose keys are the members
// of the set's enumeration in lower case (appa, appnx ...), evaluated with
// the identifiers of the model that owns it, and draws the shape into the
// picture of its ANCF body (graphic element 0 of the body's graphic object
// 0) while the model editor runs.
//
// Counts are the parameters' values rounded to the nearest integer, halves
// to even; angles are in degrees.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ParameterLists.h"

namespace zq::graphics {
class TGraphicElement;
}

namespace zq::modules::ancf {

class TANCFBody;

// The parameter count as a whole number: the value rounded to the nearest
// integer, halves to even (0 for a value that is not finite or out of range).
int32_t RoundCount(double Value);

class TANCFBodyParam : public model::TBasicElement {
  ZQ_RW_CLASS(TANCFBodyParam, model::TBasicElement)
 public:
  explicit TANCFBodyParam(TObject* Owner);
  ~TANCFBodyParam() override;

  // The display name of parameter Index (empty outside the set).
  virtual std::string GetParameterName(int32_t Index) const { return {}; }
  // Draws the shape into the body's picture; nothing unless the model
  // editor runs.
  virtual void Refresh() {}

  // The elements along one direction of a body's mesh (the plate's Nx and
  // Ny, the cone's, torus's, shell's and tire's counts along the profile
  // and around). The samples mesh 1 to 24 along a direction; 1000 with the
  // other count at such a value is some ten thousand elements, the most one
  // body of a run sensibly holds (a 1000 x 4 plate opens for a run in about
  // 2 s within 0.2 GB), while a mistyped count of a million would take
  // every byte of memory before the run could begin.
  static constexpr int32_t kMaxElementsAlongSide = 1000;
  // The triangular plate's divisions of each edge make N^2 elements: at
  // most 100, the 10,000 elements of a 100 x 100 plate.
  static constexpr int32_t kMaxTriangleDivisions = 100;
  // The largest value parameter Index takes when it counts elements; 0 for
  // a parameter that counts nothing.
  virtual int32_t CountBound(int32_t Index) const { return 0; }
  // The key and the text of the first count whose value (with the owner
  // model's identifiers) passes its bound or is not a finite number, and
  // the reason; false when every count is within its bound.
  bool CountPastBound(std::string& Key, std::string& Why) const;

  // The parameter keys of the set (any case). A count written as a number
  // past its bound (CountBound) is refused with the reason
  // (PendingBadValueReason) and keeps its former value; a count written as
  // an expression is checked when the model is verified (CountPastBound).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The list's common lines, then "  <key>=<expression>;" per parameter.
  void Save(TStringList& Lines) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void SetElOwner(model::TZQCustomObject* Value) override;
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;

  // Graphic elements 0 and 1 of graphic object 0 of the parent (null when
  // missing).
  graphics::TGraphicElement* GetGE() const;
  graphics::TGraphicElement* GetGEGO() const;

  // The value of parameter Index with the owner model's identifiers.
  double Value(int32_t Index) const { return ParameterList->GetParameterValue(Index); }
  int32_t Count(int32_t Index) const { return RoundCount(Value(Index)); }

  TANCFBody* ANCFParent = nullptr;
  uint32_t dColor = 12632256;  // red, green and blue 192
  uint32_t sColor = 8421504;   // red, green and blue 128
  std::unique_ptr<model::TParameterList> ParameterList;

 protected:
  // Makes the list with the enumeration's member names and the defaults,
  // unless the list has them already.
  void SetupParameters(const std::vector<std::string>& Members, const std::vector<std::string>& Defaults);
  // The common ending of every picture: zero position, rebuilt mesh, the
  // two colours as diffuse and specular.
  void FinishPicture(graphics::TGraphicElement& E) const;
  // Whether the pictures are rebuilt (the model editor runs).
  static bool PicturesWanted();
};

// The plate: lengths A, B, thickness H, Nx x Ny elements.
class TANCFPlateParam : public TANCFBodyParam {
  ZQ_RW_CLASS(TANCFPlateParam, TANCFBodyParam)
 public:
  enum TANCFPlateParameter : int32_t { appA, appB, appH, appNX, appNY };
  explicit TANCFPlateParam(TObject* Owner);
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override {
    return Index == appNX || Index == appNY ? kMaxElementsAlongSide : 0;
  }
  void Refresh() override;
};

// The triangular plate: three corners, the thickness at each and N
// divisions of each edge.
class TANCFTriPlateParam : public TANCFBodyParam {
  ZQ_RW_CLASS(TANCFTriPlateParam, TANCFBodyParam)
 public:
  enum TANCFTriPlateParameter : int32_t {
    atppX1, atppY1, atppZ1, atppX2, atppY2, atppZ2, atppX3, atppY3, atppZ3,
    atppTh1, atppTh2, atppTh3, atppN
  };
  explicit TANCFTriPlateParam(TObject* Owner);
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override { return Index == atppN ? kMaxTriangleDivisions : 0; }
  void Refresh() override;
};

// The cone (annulus): radii at the start and the end, the length along the
// axis, thickness, the angle range and the element counts.
class TANCFAnnulusParam : public TANCFBodyParam {
  ZQ_RW_CLASS(TANCFAnnulusParam, TANCFBodyParam)
 public:
  enum TANCFAnnulusParameter : int32_t { aapRi, aapRo, aapL, aapH, aapPhi0, aapPhi1, aapNr, aapNphi };
  explicit TANCFAnnulusParam(TObject* Owner);
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override {
    return Index == aapNr || Index == aapNphi ? kMaxElementsAlongSide : 0;
  }
  void Refresh() override;
};

// The torus: the tube section's radius, the centre line's radius,
// thickness, the two angle ranges and the element counts.
class TANCFTorusParam : public TANCFBodyParam {
  ZQ_RW_CLASS(TANCFTorusParam, TANCFBodyParam)
 public:
  enum TANCFTorusParameter : int32_t {
    atpRPhi, atpRAlpha, atpH, atpPhi0, atpPhi1, atpAlpha0, atpAlpha1, atpNPhi, atpNAlpha
  };
  explicit TANCFTorusParam(TObject* Owner);
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override {
    return Index == atpNPhi || Index == atpNAlpha ? kMaxElementsAlongSide : 0;
  }
  void Refresh() override;
};

// The shell of revolution: a meridian profile turned about the axis.
class TANCFSRParam : public TANCFBodyParam {
  ZQ_RW_CLASS(TANCFSRParam, TANCFBodyParam)
 public:
  enum TANCFSRParameter : int32_t { asrpH, asrpAlpha0, asrpAlpha1, asrpNp, asrpNAlpha };
  explicit TANCFSRParam(TObject* Owner);
  ~TANCFSRParam() override;
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override {
    return Index == asrpNp || Index == asrpNAlpha ? kMaxElementsAlongSide : 0;
  }
  void Refresh() override;
  // "profile" (the continuum's text; an unreadable one gives code 13 and
  // keeps the key) after the list's keys.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "  profile={", the profile's text, "  };", then the parameter lines.
  void Save(TStringList& Lines) override;
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;

  // The revolution's angle range in radians.
  virtual double GetAlpha0() const;
  virtual double GetAlpha1() const;
  // [Np] + 1 and [NAlpha] + 1.
  virtual int32_t GetProfileNodeCount() const;
  virtual int32_t GetAngleNodeCount() const;
  // Writes the defaults of the set's table.
  virtual void SetDefaultParameters();

  curves::TCustomContinuum& Profile() { return *fProfile; }
  const curves::TCustomContinuum& Profile() const { return *fProfile; }

 protected:
  // For the tire: the list is already made with the tire's members.
  struct TDerivedTag {};
  TANCFSRParam(TObject* Owner, TDerivedTag);
  void BuildDefaultProfile();
  // The profiled picture of the revolution.
  void RefreshProfiled(graphics::TGraphicElement& E);

  std::unique_ptr<curves::TCustomContinuum> fProfile;
};

// The tire: a shell of revolution over the full turn with mass and inertia
// and the graphic object shown as its picture.
class TANCFTireParam : public TANCFSRParam {
  ZQ_RW_CLASS(TANCFTireParam, TANCFSRParam)
 public:
  enum TANCFTireParameter : int32_t { atirepH, atirepNp, atirepNAlpha, atirepM, atirepIx, atirepIy };
  explicit TANCFTireParam(TObject* Owner);
  std::string GetParameterName(int32_t Index) const override;
  int32_t CountBound(int32_t Index) const override {
    return Index == atirepNp || Index == atirepNAlpha ? kMaxElementsAlongSide : 0;
  }
  void Refresh() override;
  // "go" (the picture's graphic object) after the keys of the shell.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "  go=<index>;" for an index of 0 or more, then the shell's lines.
  void Save(TStringList& Lines) override;
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;

  double GetAlpha0() const override { return 0; }
  double GetAlpha1() const override { return 6.283185307179586; }
  int32_t GetProfileNodeCount() const override;
  int32_t GetAngleNodeCount() const override;
  void SetDefaultParameters() override;

  int32_t GOIndex = -1;
};

}  // namespace zq::modules::ancf
