#pragma once
// The coil spring of a special force element of kind spring: a linear force
// element that takes its bodies and its first point from the special force
// that owns it (its parent). The spring starts at the parent's attachment
// point 1, runs along one axis of body 1 (ElementAxis: 0 +x, 1 -x, 2 +y,
// 3 -y, 4 +z, 5 -z) over its height, which gives the end point B1 and, with
// AutoDetection2, the attachment point on body 2.
//
// Its four stiffnesses (lateral Cs, bending CPhi, axial Cl, torsional Ca)
// come from the coil's geometry and material by an equivalent beam (type
// "beam") or are given, with optional stiffness curves (type "experiment").
// A stiffness whose formula meets a zero denominator is 0.
//
// The spring has no record of its own: its lines are the data lines of the
// parent's "with sfrc" record.

#include <array>
#include <memory>
#include <string>

#include "curves/Continuum.h"
#include "model/forces/LinearForce.h"

namespace zq::model {

enum TSpringType : int { smtBeam = 0, smtExperiment = 1 };

class TSpringFrc : public TLFrc {
  ZQ_RW_CLASS(TSpringFrc, TLFrc)
 public:
  explicit TSpringFrc(TObject* Owner);
  ~TSpringFrc() override;

  TBiLinkElement* Parent() const { return fParent; }
  // Stores the parent, takes its bodies and refreshes.
  void SetParent(TBiLinkElement* Value);
  const std::string& Height() const { return fHeight; }
  void SetHeight(const std::string& Value);
  int32_t ElementAxis() const { return fElementAxis; }
  void SetElementAxis(int32_t Value);
  TSpringType SpringType() const { return fSpringType; }
  void SetSpringType(TSpringType Value) { fSpringType = Value; }
  bool StiffnessFromBar() const { return fSpringType == smtBeam; }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // Placement from the parent and, for the plain spring, the stiffnesses.
  void Refresh() override;

  // Sets SCs, SCPhi, SCl, SCa for the current height H.
  void ComputeByEquivalentBeam(double H);

  // ---- fields
  std::string E = "2e+11";
  std::string Mu = "0.3";
  std::string Radius = "0.15";  // coil radius R; TLFrc::Radius stays the picture's
  std::string diameter = "0.05";
  std::string NumOfCoil = "10";
  double sE = 0, sMu = 0, sHeight = 0, sHeight0 = 0, sZ0 = 0, sRadius = 0, sdiameter = 0, sNumOfCoil = 0;
  std::string Cs, Cl, CPhi, Ca;
  double SCs = 0, SCl = 0, SCPhi = 0, SCa = 0;
  numerics::TVector3 ElementVector{0.0};
  std::array<std::unique_ptr<curves::TCustomContinuum>, 4> StiffnessCurves;  // curves 1..4 at 0..3

 protected:
  // False for the air spring, which uses only the placement.
  virtual bool IsPlainSpring() const { return true; }
  double Value(const std::string& Text) const;

  TBiLinkElement* fParent = nullptr;
  std::string fHeight = "1";
  int32_t fElementAxis = 4;
  TSpringType fSpringType = smtBeam;
};

}  // namespace zq::model
